// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/WorkerProcess.h"

#include "shared/DecoderChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// glibc 2.36's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

// What a worker is started with: its name, and in the sanitizer build what
// AddressSanitizer needs told; nothing else of the game's environment.
std::vector<std::string> workerEnvironment()
{
#ifdef KORVANDI_SANITIZE
    // The leak check's tracer is a thread that ptraces the worker, which
    // its filter forbids; reports go to the game's error output.
    return {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=0", "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"};
#else
    return {};
#endif
}

std::string errorText(int code)
{
    return std::generic_category().message(code);
}

// A worker asks the kernel to kill it once its parent ends (its first
// step, PR_SET_PDEATHSIG), and its parent is the thread that started it,
// not the game: a worker started by a lane would die with the lane. So
// every worker is started by this one thread, which runs until the game
// ends, however it ends.
class Spawner {
public:
    static Spawner& shared()
    {
        // Never destroyed: the thread runs until the process ends.
        static Spawner& one = *new Spawner;
        return one;
    }

    // posix_spawn's result, on the spawner's thread.
    int spawn(const std::function<int()>& start)
    {
        std::packaged_task<int()> task(start);
        std::future<int> result = task.get_future();
        {
            const std::lock_guard<std::mutex> lock(guard);
            waiting.push_back(&task);
        }
        wake.notify_one();
        return result.get();
    }

private:
    Spawner()
    {
        std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(guard);
            wake.wait(lock, [this] { return !waiting.empty(); });
            std::packaged_task<int()>* task = waiting.front();
            waiting.pop_front();
            lock.unlock();
            (*task)();
        }
    }

    std::mutex guard;
    std::condition_variable wake;
    std::deque<std::packaged_task<int()>*> waiting;
};

} // namespace

WorkerProcess::WorkerProcess(const std::filesystem::path& program)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        failure = "no channel to a decoder: " + errorText(errno);
        return;
    }
    // Every descriptor of the game is close-on-exec, as SFML's, OpenAL's
    // and ours are opened: the worker gets its end of the channel, standing
    // where it looks for it, and /dev/null for the standard streams (the
    // sanitizer build keeps the error output for AddressSanitizer's reports).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], DecoderChannel::gameEnd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
#ifndef KORVANDI_SANITIZE
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#endif
    // The game's pid, which the worker holds its parent to once it has
    // asked to die with it: a parent already gone is the worker's end.
    const std::string path = program.string();
    std::string game = std::to_string(getpid());
    std::vector<std::string> environment = workerEnvironment();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), game.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t started = -1;
    const int spawned = Spawner::shared().spawn(
        [&] { return posix_spawn(&started, path.c_str(), &actions, nullptr, argv.data(), envp.data()); });
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    channel = ends[0];
    if (spawned != 0) {
        failure = "the decoder " + path + " cannot be started: " + errorText(spawned);
        return;
    }
    // Not reaped yet, so the pid cannot name another process here.
    pid = started;
    process = pidfd_open(started, 0);
    if (process < 0) {
        failure = "the decoder cannot be watched: " + errorText(errno);
        kill(started, SIGKILL);
        while (waitpid(started, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
}

WorkerProcess::~WorkerProcess()
{
    stop();
    for (const int descriptor : {process, channel})
        if (descriptor >= 0)
            close(descriptor);
}

bool WorkerProcess::send(const void* bytes, std::size_t count, const std::vector<SharedRegion::Handle>& handles)
{
    if (process < 0 || reaped)
        return false;
    return DecoderChannel::sendOn(channel, bytes, count, handles.data(), handles.size());
}

WorkerProcess::Reply WorkerProcess::receive(void* into, std::size_t count, std::size_t& received, Deadline deadline)
{
    if (process < 0 || reaped)
        return Reply::Ended;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{channel, POLLIN, 0};
        const int ready =
            poll(&waiting, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Reply::Late;
        if (ready < 0)
            return Reply::Ended;
        // Room for a few descriptors, so that any that come show, and are
        // closed; with more, the kernel says it cut them (MSG_CTRUNC).
        iovec part{into, count};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * DecoderChannel::mostRegions)] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(channel, &message, MSG_TRUNC | MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Reply::Ended;
        received = static_cast<std::size_t>(got);
        if ((message.msg_flags & MSG_CTRUNC) == 0 && message.msg_controllen == 0)
            return Reply::Received;
        for (const int handle : DecoderChannel::descriptorsIn(message))
            close(handle);
        return Reply::Smuggled;
    }
}

void WorkerProcess::interrupt()
{
    if (process >= 0)
        pidfd_send_signal(process, SIGKILL, nullptr, 0);
}

std::string WorkerProcess::stop()
{
    if (process < 0 || reaped)
        return ending;
    interrupt();
    // Its processor time is read while it is a zombie still, then it is
    // reaped.
    siginfo_t status{};
    while (waitid(P_PIDFD, process, &status, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    spent = cpuTime();
    while (waitid(P_PIDFD, process, &status, WEXITED) < 0 && errno == EINTR) {
    }
    reaped = true;
    // Killed by us only if it had not ended by itself already.
    if (status.si_code == CLD_EXITED)
        ending = "exit code " + std::to_string(status.si_status);
    else
        ending = "signal " + std::to_string(status.si_status);
    return ending;
}

std::chrono::nanoseconds WorkerProcess::cpuTime() const
{
    clockid_t clock;
    timespec used{};
    if (process < 0 || reaped || clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return spent;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool WorkerProcess::limitMemory(std::uint64_t bytes)
{
    rlimit current{};
    if (process < 0 || reaped || prlimit(pid, RLIMIT_AS, nullptr, &current) != 0)
        return false;
    const rlim_t lowered = std::min<rlim_t>(bytes, current.rlim_max);
    const rlimit limit{lowered, lowered};
    return prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}
