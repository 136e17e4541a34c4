// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/WorkerProcess.h"

#include "shared/DecoderChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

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
    const std::string path = program.string();
    std::vector<std::string> environment = workerEnvironment();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t started = -1;
    const int spawned = posix_spawn(&started, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    channel = ends[0];
    if (spawned == 0)
        pid = started;
    else
        failure = "the decoder " + path + " cannot be started: " + errorText(spawned);
}

WorkerProcess::~WorkerProcess()
{
    stop();
    if (channel >= 0)
        close(channel);
}

bool WorkerProcess::send(const void* bytes, std::size_t count, const SharedRegion* const* regions,
                         std::size_t regionCount)
{
    if (pid < 0)
        return false;
    std::vector<int> handles;
    for (std::size_t i = 0; i < regionCount; ++i)
        handles.push_back(regions[i]->handle());
    return DecoderChannel::sendOn(channel, bytes, count, handles.data(), handles.size());
}

WorkerProcess::Reply WorkerProcess::receive(void* into, std::size_t count, std::size_t& received, Deadline deadline)
{
    if (pid < 0)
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
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t handles = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < handles; ++i) {
                int handle;
                std::memcpy(&handle, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                close(handle);
            }
        }
        return Reply::Smuggled;
    }
}

void WorkerProcess::interrupt()
{
    if (const int running = pid; running > 0)
        kill(running, SIGKILL);
}

std::string WorkerProcess::stop()
{
    const int running = pid.exchange(-1);
    if (running < 0)
        return ending;
    kill(running, SIGKILL);
    int status = 0;
    while (waitpid(running, &status, 0) < 0 && errno == EINTR) {
    }
    // Killed by us only if it had not ended by itself already.
    if (WIFSIGNALED(status))
        ending = "signal " + std::to_string(WTERMSIG(status));
    else if (WIFEXITED(status))
        ending = "exit code " + std::to_string(WEXITSTATUS(status));
    return ending;
}
