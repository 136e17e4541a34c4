// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <sys/types.h>

// What the kernel has counted for a running process, all threads together;
// nullopt when the process is gone.

// User plus system CPU time in seconds.
std::optional<double> cpuSeconds(pid_t pid);
// Peak resident memory (VmHWM) in KiB.
std::optional<long> peakResidentKiB(pid_t pid);
