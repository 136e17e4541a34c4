// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/Confinement.h"

#include "shared/DecoderChannel.h"
#include "shared/ResourceLimits.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <string>
#include <system_error>

namespace {

using Filter = std::unique_ptr<void, void (*)(scmp_filter_ctx)>;

std::string errorText(int code)
{
    return std::generic_category().message(code < 0 ? -code : code);
}

// Every call a decoder makes once its file has arrived, found by running
// each decoder over the test corpus and the fuzzers' corpora under the
// filter; any other call kills the worker (SIGSYS).
int allowDecoding(scmp_filter_ctx filter)
{
    const auto allow = [filter](int call, auto... conditions) {
        return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...);
    };
    const int channel = DecoderChannel::gameEnd;
    int failed = 0;
    // The channel, and nothing else: requests in, with the regions that
    // come with them, and answers out with send(), which can hand over no
    // descriptor.
    failed |= allow(SCMP_SYS(recvmsg), SCMP_A0(SCMP_CMP_EQ, channel), SCMP_A2(SCMP_CMP_EQ, MSG_CMSG_CLOEXEC));
    failed |= allow(SCMP_SYS(sendto), SCMP_A0(SCMP_CMP_EQ, channel), SCMP_A3(SCMP_CMP_EQ, MSG_NOSIGNAL),
                    SCMP_A4(SCMP_CMP_EQ, 0));
    // The regions that come with a request: their size and seals checked,
    // mapped, unmapped and closed. glibc's fstat is newfstatat, which
    // looks up a path whatever its flags say: the size is where lseek ends.
    failed |= allow(SCMP_SYS(lseek), SCMP_A1(SCMP_CMP_EQ, 0), SCMP_A2(SCMP_CMP_EQ, SEEK_END));
    failed |= allow(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_EQ, F_GET_SEALS));
    failed |= allow(SCMP_SYS(close));
    // malloc, and the regions: memory that is never executable.
    failed |= allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    failed |= allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    failed |= allow(SCMP_SYS(munmap));
    failed |= allow(SCMP_SYS(mremap));
    failed |= allow(SCMP_SYS(madvise));
    failed |= allow(SCMP_SYS(brk));
    // pthread_once wakes whoever waits once it is done (libmpg123's first
    // decode); with one thread nobody ever waits, so no other futex call
    // is made. The clocks, where the vDSO falls back on the kernel.
    failed |= allow(SCMP_SYS(futex), SCMP_A1(SCMP_CMP_EQ, FUTEX_WAKE_PRIVATE));
    failed |= allow(SCMP_SYS(clock_gettime));
    failed |= allow(SCMP_SYS(gettimeofday));
    // glibc's qsort asks how much memory the machine has before it sorts
    // (libvorbis's codebooks).
    failed |= allow(SCMP_SYS(sysinfo));
    // The end, by itself or from a signal handler.
    failed |= allow(SCMP_SYS(exit_group));
    failed |= allow(SCMP_SYS(exit));
    failed |= allow(SCMP_SYS(rt_sigreturn));
#ifdef KORVANDI_SANITIZE
    // AddressSanitizer and UndefinedBehaviorSanitizer, as they run and
    // report: their own signal stacks and handlers, the thread they report
    // from, found as the release list was. The release build's list
    // stays as above; this one is only ever built with the sanitizers.
    failed |= allow(SCMP_SYS(sigaltstack));
    failed |= allow(SCMP_SYS(rt_sigaction));
    failed |= allow(SCMP_SYS(rt_sigprocmask));
    failed |= allow(SCMP_SYS(getpid));
    failed |= allow(SCMP_SYS(gettid));
    // The locks of the sanitizers' own threads, on the worker's memory.
    failed |= allow(SCMP_SYS(futex), SCMP_A1(SCMP_CMP_EQ, FUTEX_WAIT_PRIVATE));
    failed |= allow(SCMP_SYS(sched_yield));
    // Its check of whether memory can be read writes it into a pipe of its
    // own, and its reports go to the error output.
    failed |= allow(SCMP_SYS(pipe2));
    failed |= allow(SCMP_SYS(read));
    failed |= allow(SCMP_SYS(write));
#endif
    return failed;
}

} // namespace

std::string confineDecoder()
{
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return "no_new_privs: " + errorText(errno);
    // Whatever the game had open that was not close-on-exec.
    if (close_range(DecoderChannel::gameEnd + 1, UINT_MAX, 0) != 0)
        return "closing descriptors: " + errorText(errno);
    // The filter then forbids the worker to raise them, and the game may
    // still lower its memory before each task.
    struct Limit {
        int resource;
        rlim_t most;
        const char* name;
    };
    const Limit limits[] = {
        {RLIMIT_CORE, 0, "RLIMIT_CORE"},
        {RLIMIT_NOFILE, resource::mostWorkerDescriptors, "RLIMIT_NOFILE"},
        {RLIMIT_CPU, resource::mostWorkerCpuSeconds, "RLIMIT_CPU"},
#ifndef KORVANDI_SANITIZE
        {RLIMIT_AS, resource::mostWorkerAddressSpace, "RLIMIT_AS"},
#endif
    };
    for (const Limit& limit : limits) {
        const rlimit both{limit.most, limit.most};
        if (setrlimit(limit.resource, &both) != 0)
            return std::string(limit.name) + ": " + errorText(errno);
    }
    const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS), seccomp_release);
    if (!filter)
        return "seccomp cannot start";
    if (allowDecoding(filter.get()) != 0)
        return "seccomp does not know a call of the list";
    if (const int loaded = seccomp_load(filter.get()); loaded != 0)
        return "seccomp: " + errorText(loaded);
    return "";
}

bool endsWithGame(const char* gameProcess)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        return false;
    // A game that ended before that call left the worker to another parent.
    return gameProcess != nullptr && std::to_string(getppid()) == gameProcess;
}
