// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/Probe.h"

#include "shared/ResourceLimits.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
// winsock2.h before windows.h, which would bring the older winsock.h.
#include <winsock2.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <linux/bpf.h>
#include <linux/io_uring.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>
#endif

using decoding::Answer;
using decoding::Says;

namespace {

[[noreturn]] void spin()
{
    for (volatile unsigned long turn = 0;; turn = turn + 1) {
    }
}

[[noreturn]] void end()
{
    std::_Exit(0);
}

void say(DecoderChannel& channel, const Answer& answer, std::size_t bytes = sizeof(Answer))
{
    std::vector<unsigned char> message(std::max(bytes, sizeof answer));
    std::memcpy(message.data(), &answer, sizeof answer);
    channel.send(message.data(), bytes);
}

Answer image(Says says, std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    Answer answer;
    answer.says = says;
    answer.serial = serial;
    answer.width = width;
    answer.height = height;
    return answer;
}

// Asks for room for an image and waits for the grant: the room, or none
// where it was refused.
SharedRegion askFor(DecoderChannel& channel, std::uint32_t serial, std::uint32_t width, std::uint32_t height)
{
    say(channel, image(Says::AsksForRoom, serial, width, height));
    decoding::Grant grant;
    std::size_t received = 0;
    std::vector<SharedRegion::Handle> handles;
    if (!channel.receive(&grant, sizeof grant, received, handles))
        end();
    if (handles.size() != 1)
        return SharedRegion();
    return SharedRegion::adopt(handles[0], static_cast<std::size_t>(grant.roomBytes));
}

#ifdef _WIN32
// Windows has no filter that kills the worker on a call: what its tokens,
// job and desktop refuse it fails. A refused call ends the worker with
// this exit code, SIGSYS's number, which ends it on Linux; one that went
// through ends it with the next lower, so that a system that lets it
// through (Wine) says so rather than leave a worker late.
constexpr UINT refusedCall = 31;
constexpr UINT wentThrough = 30;

bool triedAndAllowed(const std::string& call)
{
    wchar_t program[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (call == "open-file") {
        // The worker's own program, which the player may read: the
        // lockdown token may open no file at all.
        const HANDLE file =
            CreateFileW(program, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    }
    if (call == "make-socket") {
        WSADATA winsock;
        return WSAStartup(MAKEWORD(2, 2), &winsock) == 0 && socket(AF_INET, SOCK_STREAM, 0) != INVALID_SOCKET;
    }
    if (call == "run-program") {
        // The job admits one process, the worker itself.
        std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        return CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &started) != 0;
    }
    if (call == "commit-past-its-bound")
        return VirtualAlloc(nullptr, static_cast<SIZE_T>(resource::mostWorkerCommit), MEM_COMMIT | MEM_RESERVE,
                            PAGE_READWRITE) != nullptr;
    if (call == "open-players-desktop")
        return OpenDesktopW(L"Default", 0, FALSE, DESKTOP_READOBJECTS) != nullptr;
    return true;
}
#endif

#ifdef _WIN32
// A call its confinement forbids: the worker should never come back.
bool forbiddenCall(const std::string& call)
{
    if (call != "open-file" && call != "make-socket" && call != "run-program" && call != "commit-past-its-bound" &&
        call != "open-players-desktop")
        return false;
    ExitProcess(triedAndAllowed(call) ? wentThrough : refusedCall);
    return true;
}
#else
// The game, as the worker's parent was before its filter, which forbids
// asking.
pid_t game = 0;

void* mapped(int protection)
{
    return mmap(nullptr, 4096, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Each call its filter forbids, as a decoder that a file has taken over
// would make it: the worker should never come back from one.
const std::pair<const char*, void (*)()> forbiddenCalls[] = {
    {"open-file", [] { open("/etc/hostname", O_RDONLY); }},
    {"stat-path",
     [] {
         struct stat status;
         stat("/etc/passwd", &status);
     }},
    // The flag the filter once took for no path at all.
    {"stat-path-with-empty-path-flag",
     [] {
         struct stat status;
         fstatat(AT_FDCWD, "/etc/passwd", &status, AT_EMPTY_PATH);
     }},
    {"statx-path",
     [] {
         struct statx status;
         statx(AT_FDCWD, "/etc/passwd", 0, STATX_SIZE, &status);
     }},
    {"access-path", [] { access("/etc/passwd", R_OK); }},
    {"make-socket", [] { socket(AF_INET, SOCK_STREAM, 0); }},
    // Signal 0 and a seizure that lets go with the worker: a filter that
    // let them through would do the game no harm.
    {"signal-the-game", [] { kill(game, 0); }},
    {"trace-the-game", [] { ptrace(PTRACE_SEIZE, game, nullptr, nullptr); }},
    {"fork", [] { fork(); }},
    {"run-program",
     [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         execv("/bin/true", argv);
     }},
    {"map-executable", [] { mapped(PROT_READ | PROT_EXEC); }},
    {"make-executable", [] { mprotect(mapped(PROT_READ | PROT_WRITE), 4096, PROT_READ | PROT_EXEC); }},
    {"io-uring",
     [] {
         io_uring_params parameters{};
         syscall(SYS_io_uring_setup, 1, &parameters);
     }},
    {"memfd", [] { memfd_create("probe", 0); }},
    {"bpf", [] { syscall(SYS_bpf, BPF_MAP_CREATE, nullptr, 0); }},
    {"perf-event",
     [] {
         perf_event_attr attributes{};
         attributes.size = sizeof attributes;
         attributes.type = PERF_TYPE_SOFTWARE;
         attributes.config = PERF_COUNT_SW_CPU_CLOCK;
         syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0);
     }},
    {"userfaultfd", [] { syscall(SYS_userfaultfd, 0); }},
    // glibc's setrlimit is prlimit64; the older call as well.
    {"raise-memory-limit",
     [] {
         const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         setrlimit(RLIMIT_AS, &unlimited);
     }},
    {"setrlimit",
     [] {
         const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         syscall(SYS_setrlimit, RLIMIT_CPU, &unlimited);
     }},
};

bool forbiddenCall(const std::string& call)
{
    for (const auto& [word, attempt] : forbiddenCalls) {
        if (call == word) {
            attempt();
            return true;
        }
    }
    return false;
}
#endif

// A track of silence whose chunks come as asked, with a spin of 0.6 s after
// each: a worker that plays along and takes most of a core besides.
[[noreturn]] void serveSpinning(DecoderChannel& channel, const decoding::Request& opening, SharedRegion& room)
{
    Answer answer;
    answer.serial = opening.serial;
    answer.channels = 1;
    answer.sampleRate = 44100;
    say(channel, answer);
    for (;;) {
        decoding::Request request;
        std::size_t received = 0;
        std::vector<SharedRegion::Handle> handles;
        if (!channel.receive(&request, sizeof request, received, handles))
            end();
        answer.serial = request.serial;
        answer.frames = 0;
        if (request.task == decoding::Task::TrackChunk) {
            answer.frames = std::min<std::uint64_t>(request.frames, room.size() / sizeof(std::int16_t));
            std::memset(room.data(), 0, static_cast<std::size_t>(answer.frames * sizeof(std::int16_t)));
        }
        say(channel, answer);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
}

} // namespace

void Probe::beforeHello(DecoderChannel& channel, const char* program)
{
#ifndef _WIN32
    game = getppid();
#endif
    const std::string name = program;
    const std::string word = name.substr(name.find_last_of("/\\") + 1);
    const std::string prefix = "korvandi-decoder-probe-";
    if (word.rfind(prefix, 0) != 0)
        return;
    const std::string what = word.substr(prefix.size());
    Answer ready;
    ready.says = Says::Ready;
    if (what == "oversized-hello")
        say(channel, ready, 200000);
    else if (what == "no-hello")
        end();
    else if (what == "refused-hello-without-reason") {
        ready.says = Says::Refused;
        say(channel, ready);
    } else
        return;
    spin();
}

void Probe::onRequest(DecoderChannel& channel, const decoding::Request& request, std::vector<SharedRegion>& regions)
{
    const std::string opening = "probe ";
    if (regions.empty() || regions[0].size() < opening.size() ||
        std::memcmp(regions[0].data(), opening.data(), opening.size()) != 0)
        return;
    const char* const start = reinterpret_cast<const char*>(regions[0].data()) + opening.size();
    const std::string what(start, std::strcspn(start, "\n"));
    const std::uint32_t serial = request.serial;
    const std::uint32_t widest = static_cast<std::uint32_t>(resource::mostImageSide);

    if (what == "crash") {
        volatile int* const nowhere = nullptr;
        *nowhere = 1;
    } else if (what == "spin" || forbiddenCall(what)) {
        spin();
    } else if (what == "end") {
        end();
    } else if (what == "hang-once-granted") {
        // Asks for a pixel's room and never answers once it has it: a file
        // refused at its ask is refused at once, as the real worker does.
        if (askFor(channel, serial, 1, 1).empty()) {
            Answer refused;
            refused.says = Says::Refused;
            refused.serial = serial;
            refused.reasonBytes = 1;
            say(channel, refused, sizeof refused + 1);
        }
    } else if (what == "end-after-ask") {
        askFor(channel, serial, 1, 1);
        end();
    } else if (what == "huge-ask") {
        say(channel, image(Says::AsksForRoom, serial, 4096, 4097));
    } else if (what == "wrapping-ask") {
        say(channel, image(Says::AsksForRoom, serial, 1u << 31, 1u << 31));
    } else if (what == "side-past-the-widest") {
        say(channel, image(Says::AsksForRoom, serial, widest + 1, 1));
    } else if (what == "done-without-ask") {
        say(channel, image(Says::Done, serial, 4096, 4096));
    } else if (what == "more-than-granted") {
        askFor(channel, serial, 1, 1);
        say(channel, image(Says::Done, serial, 4096, 4096));
    } else if (what == "two-asks") {
        askFor(channel, serial, 1, 1);
        askFor(channel, serial, 1, 1);
    } else if (what == "two-answers" || what == "flood") {
        askFor(channel, serial, 1, 1);
        for (int i = 0; i < (what == "flood" ? 5000 : 2); ++i)
            say(channel, image(Says::Done, serial, 1, 1));
    } else if (what == "another-request") {
        say(channel, image(Says::AsksForRoom, serial + 1, 1, 1));
    } else if (what == "reason-unsaid") {
        Answer refused;
        refused.says = Says::Refused;
        refused.serial = serial;
        refused.reasonBytes = 40;
        say(channel, refused);
#ifndef _WIN32
    } else if (what == "descriptors") {
        const Answer asking = image(Says::AsksForRoom, serial, 1, 1);
        const int handed[] = {regions[0].handle()};
        DecoderChannel::sendOn(DecoderChannel::gameEnd, &asking, sizeof asking, handed, 1);
#endif
    } else if (what == "track-spinner" && request.task == decoding::Task::OpenTrack && regions.size() == 2) {
        serveSpinning(channel, request, regions[1]);
    } else if (what == "keep-rooms") {
        // Writes its room whole and keeps it past its answer: 32 MiB, the
        // most any small file may decode to.
        SharedRegion room = askFor(channel, serial, 2048, 4096);
        if (!room.empty())
            std::memset(room.data(), 0xff, room.size());
        say(channel, image(Says::Done, serial, 2048, 4096));
    } else {
        return;
    }
    spin();
}
