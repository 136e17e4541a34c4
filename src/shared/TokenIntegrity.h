// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Sets a Windows token's integrity level, a mandatory label's RID
// (SECURITY_MANDATORY_LOW_RID, SECURITY_MANDATORY_UNTRUSTED_RID): a token
// may only be lowered. Windows' error, or 0.
unsigned long lowerIntegrity(void* token, unsigned long level);
