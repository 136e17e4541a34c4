// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/Confinement.h"

#include "shared/TokenIntegrity.h"
#include "shared/WindowsError.h"

#include <windows.h>

namespace {

using SetPolicy = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);

// An exception nothing handles ends the worker at once, its code as the
// exit code: the job says the same on Windows, but Wine starts its
// debugger on the worker instead, which then waits for ever.
LONG WINAPI endOnException(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

template <typename Policy>
std::string apply(SetPolicy set, PROCESS_MITIGATION_POLICY kind, Policy policy, const char* name)
{
    if (set(kind, &policy, sizeof policy))
        return "";
    // A Windows older than the policy does not know it.
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_PARAMETER ? "" : std::string(name) + ": " + windowsError(error);
}

// The game starts the worker's process on its lockdown token and its first
// thread on the starting token, which read the DLLs as they loaded (see
// WorkerProcessWindows). The process token is lowered to untrusted while
// the starting token still lets the worker open it, then the thread goes
// back to the lockdown token for good.
std::string dropStartingToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_DEFAULT, &own))
        return "its token cannot be opened: " + windowsError(GetLastError());
    const DWORD lowered = lowerIntegrity(own, SECURITY_MANDATORY_UNTRUSTED_RID);
    CloseHandle(own);
    if (lowered != 0)
        return "no untrusted integrity: " + windowsError(lowered);
    if (!RevertToSelf())
        return "the starting token cannot be dropped: " + windowsError(GetLastError());
    return "";
}

} // namespace

// The game has put the worker in a Job Object (its memory bounded, no
// process of its own, killed with the game) on a desktop of its own, and
// started it on two tokens. The worker gives up what it can give up
// itself, for as long as it runs, and last the starting token.
std::string confineDecoder()
{
    // A crash ends the worker at once, with its exception as exit code, and
    // never waits on a dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(endOnException);
    // Windows 8 and later; looked up, so that the worker still starts on 7.
    const auto set = reinterpret_cast<SetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy")));
    if (set == nullptr)
        return dropStartingToken();
    // No memory that is both written and run, as on Linux: a taken-over
    // decoder cannot bring code of its own.
    PROCESS_MITIGATION_DYNAMIC_CODE_POLICY noNewCode{};
    noNewCode.ProhibitDynamicCode = 1;
    // No DLLs forced into it by the system's extension points, none from
    // the network or of low integrity: the worker's DLLs are all loaded.
    PROCESS_MITIGATION_EXTENSION_POINT_DISABLE_POLICY noExtensions{};
    noExtensions.DisableExtensionPoints = 1;
    PROCESS_MITIGATION_IMAGE_LOAD_POLICY noImages{};
    noImages.NoRemoteImages = 1;
    noImages.NoLowMandatoryLabelImages = 1;
    // A handle it does not hold ends it rather than failing quietly.
    PROCESS_MITIGATION_STRICT_HANDLE_CHECK_POLICY strictHandles{};
    strictHandles.RaiseExceptionOnInvalidHandleReference = 1;
    strictHandles.HandleExceptionsPermanentlyEnabled = 1;
    for (const std::string& failed :
         {apply(set, ProcessDynamicCodePolicy, noNewCode, "no dynamic code"),
          apply(set, ProcessExtensionPointDisablePolicy, noExtensions, "no extension points"),
          apply(set, ProcessImageLoadPolicy, noImages, "no remote images"),
          apply(set, ProcessStrictHandleCheckPolicy, strictHandles, "strict handle checks")}) {
        if (!failed.empty())
            return failed;
    }
    return dropStartingToken();
}

bool endsWithGame(const char*)
{
    // The game's end closes the worker's Job Object, which kills it.
    return true;
}
