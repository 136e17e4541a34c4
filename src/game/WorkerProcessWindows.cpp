// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/WorkerProcess.h"

#include "shared/DecoderChannel.h"
#include "shared/ResourceLimits.h"
#include "shared/WindowsError.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using Owned = std::unique_ptr<void, HandleCloser>;

// The exit code of a worker the game kills, as a worker killed from the
// task manager has.
constexpr UINT killedByTheGame = 1;

// A worker's handles are inheritable only while it starts, and one worker
// starts at a time: where the list of handles to inherit is not honoured
// (Wine's CreateProcess hands a child every inheritable handle), a worker
// started beside another would hold that one's pipes open after it ends.
std::mutex starting;

// The job each worker runs in, alone: bounded memory, no process of its
// own, no error dialog, no desktop, and the end of the worker with the
// game's, whatever ends the game.
Owned confiningJob(std::string& failure)
{
    Owned job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        failure = "no Job Object for a decoder: " + windowsError(GetLastError());
        return job;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                              JOB_OBJECT_LIMIT_ACTIVE_PROCESS |
                                              JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    limits.BasicLimitInformation.ActiveProcessLimit = 1;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(resource::mostWorkerCommit);
    JOBOBJECT_BASIC_UI_RESTRICTIONS desktop{};
    desktop.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                                  JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                                  JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                                  JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !SetInformationJobObject(job.get(), JobObjectBasicUIRestrictions, &desktop, sizeof desktop)) {
        failure = "the decoder's Job Object takes no limits: " + windowsError(GetLastError());
        job.reset();
    }
    return job;
}

// The game's own token without its privileges, at low integrity: a worker
// can then write to none of the player's files, folders and registry keys,
// nor reach into the game.
Owned loweredToken(std::string& failure)
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT, &own)) {
        failure = "the game's token cannot be read: " + windowsError(GetLastError());
        return Owned();
    }
    const Owned game(own);
    HANDLE restricted = nullptr;
    if (!CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &restricted)) {
        failure = "no restricted token for a decoder: " + windowsError(GetLastError());
        return Owned();
    }
    Owned token(restricted);
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID low = nullptr;
    if (!AllocateAndInitializeSid(&labels, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low)) {
        failure = "no low integrity label: " + windowsError(GetLastError());
        return Owned();
    }
    TOKEN_MANDATORY_LABEL integrity{};
    integrity.Label.Attributes = SE_GROUP_INTEGRITY;
    integrity.Label.Sid = low;
    const BOOL lowered = SetTokenInformation(restricted, TokenIntegrityLevel, &integrity,
                                             static_cast<DWORD>(sizeof integrity + GetLengthSid(low)));
    const DWORD error = GetLastError();
    FreeSid(low);
    if (!lowered) {
        failure = "a decoder's token cannot be lowered: " + windowsError(error);
        return Owned();
    }
    return token;
}

// Starts the program suspended, as a console program without a console
// window, with the three handles as its standard input, output and error
// output and no other handle of the game: Windows' error, or 0.
DWORD startSuspended(HANDLE token, const std::filesystem::path& program, HANDLE input, HANDLE output, HANDLE errors,
                     PROCESS_INFORMATION& started)
{
    HANDLE inherited[] = {input, output, errors};
    SIZE_T listBytes = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<unsigned char> listStorage(listBytes);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &listBytes))
        return GetLastError();
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes;
    const std::wstring application = std::filesystem::path(program).make_preferred().wstring();
    std::wstring commandLine = L"\"" + application + L"\"";
    DWORD error = 0;
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        error = GetLastError();
    } else {
        const std::lock_guard<std::mutex> lock(starting);
        for (HANDLE handle : inherited)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        if (!CreateProcessAsUserW(token, application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                  &startup.StartupInfo, &started))
            error = GetLastError();
        for (HANDLE handle : inherited)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    DeleteProcThreadAttributeList(attributes);
    return error;
}

// How a worker ended, from its exit code: an unhandled exception's code is
// an NTSTATUS, 0xC0000005 for an access violation.
std::string endingOf(DWORD code)
{
    if (code < 0xC0000000u)
        return "exit code " + std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
    return std::string("exception ") + hex;
}

// Windows wakes a sleeping thread on its timer's tick, 15.6 ms unless asked
// for a finer one; the wait for a worker's answer polls every millisecond.
class FineTimer {
public:
    FineTimer() { timeBeginPeriod(1); }
    ~FineTimer() { timeEndPeriod(1); }
    FineTimer(const FineTimer&) = delete;
    FineTimer& operator=(const FineTimer&) = delete;
};

} // namespace

WorkerProcess::WorkerProcess(const std::filesystem::path& program)
{
    Owned confinement = confiningJob(failure);
    if (!confinement)
        return;
    const Owned token = loweredToken(failure);
    if (!token)
        return;
    HANDLE requestsIn = nullptr, requestsOut = nullptr, answersIn = nullptr, answersOut = nullptr;
    const bool piped =
        CreatePipe(&requestsIn, &requestsOut, nullptr, 0) && CreatePipe(&answersIn, &answersOut, nullptr, 0);
    toWorker = requestsOut;
    fromWorker = answersIn;
    const Owned workerRequests(requestsIn);
    const Owned workerAnswers(answersOut);
    if (!piped) {
        failure = "no channel to a decoder: " + windowsError(GetLastError());
        return;
    }
    const Owned nowhere(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    PROCESS_INFORMATION started{};
    if (const DWORD error =
            startSuspended(token.get(), program, workerRequests.get(), workerAnswers.get(), nowhere.get(), started);
        error != 0) {
        failure = "the decoder " + program.string() + " cannot be started: " + windowsError(error);
        return;
    }
    process = started.hProcess;
    const Owned thread(started.hThread);
    if (!AssignProcessToJobObject(confinement.get(), process)) {
        failure = "the decoder cannot be put in its Job Object: " + windowsError(GetLastError());
        TerminateProcess(process, killedByTheGame);
        return;
    }
    job = confinement.release();
    ResumeThread(thread.get());
}

WorkerProcess::~WorkerProcess()
{
    stop();
    for (HANDLE handle : {process, job, toWorker, fromWorker})
        HandleCloser()(handle);
}

bool WorkerProcess::send(const void* bytes, std::size_t count, const std::vector<SharedRegion::Handle>& handles)
{
    if (process == nullptr || stopped)
        return false;
    std::vector<std::uint64_t> values;
    for (const HANDLE handle : handles) {
        // With the access the game has: a file's is to read only.
        HANDLE inWorker = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), handle, process, &inWorker, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return false;
        values.push_back(reinterpret_cast<std::uintptr_t>(inWorker));
    }
    return DecoderChannel::sendOn(toWorker, bytes, count, values.data(), values.size());
}

WorkerProcess::Reply WorkerProcess::receive(void* into, std::size_t count, std::size_t& received, Deadline deadline)
{
    if (process == nullptr || outOfStep)
        return Reply::Ended;
    const FineTimer timer;
    // A pipe has no deadline of its own: what it holds is looked at, and
    // read, until the whole message is there. The bytes past `count` are
    // read and dropped; handle values, which a worker has no business
    // sending, are read, dropped and told.
    DecoderChannel::Frame frame;
    std::uint64_t read = 0;
    std::uint64_t whole = sizeof frame;
    unsigned char dropped[4096];
    for (;;) {
        const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        DWORD available = 0;
        if (!PeekNamedPipe(fromWorker, nullptr, 0, nullptr, &available, nullptr) || (available == 0 && ended)) {
            outOfStep = read > 0;
            return Reply::Ended;
        }
        if (available > 0) {
            unsigned char* at = dropped;
            std::uint64_t room = sizeof dropped;
            if (read < sizeof frame) {
                at = reinterpret_cast<unsigned char*>(&frame) + read;
                room = sizeof frame - read;
            } else if (read - sizeof frame < count) {
                at = static_cast<unsigned char*>(into) + (read - sizeof frame);
                room = count - (read - sizeof frame);
            }
            DWORD got = 0;
            const DWORD wanted = static_cast<DWORD>(std::min<std::uint64_t>({room, whole - read, available}));
            if (!ReadFile(fromWorker, at, wanted, &got, nullptr) || got == 0) {
                outOfStep = true;
                return Reply::Ended;
            }
            read += got;
            if (read == sizeof frame)
                whole =
                    sizeof frame + std::uint64_t{frame.bytes} + std::uint64_t{frame.handles} * sizeof(std::uint64_t);
            if (read == whole) {
                received = frame.bytes;
                return frame.handles == 0 ? Reply::Received : Reply::Smuggled;
            }
        }
        // Looked at while bytes come too: a worker may send without end.
        if (std::chrono::steady_clock::now() >= deadline) {
            outOfStep = read > 0;
            return Reply::Late;
        }
        if (available == 0)
            Sleep(1);
    }
}

void WorkerProcess::interrupt()
{
    // The whole job: where its limit of one process is not enforced
    // (Wine), what the worker started ends with it.
    if (job != nullptr)
        TerminateJobObject(job, killedByTheGame);
    else if (process != nullptr)
        TerminateProcess(process, killedByTheGame);
}

std::string WorkerProcess::stop()
{
    if (process == nullptr || stopped.exchange(true))
        return ending;
    interrupt();
    WaitForSingleObject(process, INFINITE);
    // Killed by us only if it had not ended by itself already.
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code))
        ending = endingOf(code);
    return ending;
}

std::chrono::nanoseconds WorkerProcess::cpuTime() const
{
    FILETIME created, ended, kernel, user;
    if (process == nullptr || !GetProcessTimes(process, &created, &ended, &kernel, &user))
        return std::chrono::nanoseconds(0);
    const auto ticks = [](const FILETIME& time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    // In ticks of 100 ns.
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

bool WorkerProcess::limitMemory(std::uint64_t bytes)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (job == nullptr || stopped ||
        !QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
        return false;
    limits.ProcessMemoryLimit = std::min<SIZE_T>(limits.ProcessMemoryLimit, static_cast<SIZE_T>(bytes));
    return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0;
}
