// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// What the kernel has counted for a running process, all threads together;
// nullopt when the process is gone.

// User plus system CPU time in seconds.
std::optional<double> cpuSeconds(pid_t pid);
// Peak resident memory (VmHWM) in KiB.
std::optional<long> peakResidentKiB(pid_t pid);

// The children a process has now, of all its threads.
std::vector<pid_t> childrenOf(pid_t pid);

// The peak memory of a process and of the children it starts, added up:
// each child's peak as last seen, polled every millisecond from the moment
// this is made, as a child's peak is gone with it. At least what they held
// at once at their peak, or more.
class FamilyPeak {
public:
    explicit FamilyPeak(pid_t parent);
    ~FamilyPeak();
    FamilyPeak(const FamilyPeak&) = delete;
    FamilyPeak& operator=(const FamilyPeak&) = delete;

    // The parent's peak and its children's; nullopt once the parent is gone.
    std::optional<long> kib();
    // Each one's peak, for a failure's message.
    std::string describe();

private:
    void poll();

    const pid_t parent;
    std::mutex guard;
    std::map<pid_t, long> childPeaks;
    std::atomic<bool> done{false};
    std::thread poller;
};
