// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/TokenIntegrity.h"

#include <windows.h>

// Builds a mandatory label SID whose single subauthority is `level` and sets it on the token,
// reporting a failure of either step as its Windows error code.
unsigned long lowerIntegrity(void* token, unsigned long level)
{
    SID_IDENTIFIER_AUTHORITY labels = SECURITY_MANDATORY_LABEL_AUTHORITY;
    PSID label = nullptr;
    if (!AllocateAndInitializeSid(&labels, 1, level, 0, 0, 0, 0, 0, 0, 0, &label))
        return GetLastError();
    TOKEN_MANDATORY_LABEL integrity{};
    integrity.Label.Attributes = SE_GROUP_INTEGRITY;
    integrity.Label.Sid = label;
    const BOOL lowered = SetTokenInformation(token, TokenIntegrityLevel, &integrity,
                                             static_cast<DWORD>(sizeof integrity + GetLengthSid(label)));
    // Read before FreeSid, a further Windows call that may overwrite the last error.
    const DWORD error = lowered ? 0 : GetLastError();
    FreeSid(label);
    return error;
}
