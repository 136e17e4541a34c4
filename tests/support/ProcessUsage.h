// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <filesystem>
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
// Its share of the memory resident now (Pss), in KiB: a page it shares
// with others counts in part, so that the shares of a family add up to
// what it holds.
std::optional<long> proportionalKiB(pid_t pid);
// Peak resident memory (VmHWM) in KiB.
std::optional<long> peakResidentKiB(pid_t pid);

// The children a process has now, of all its threads.
std::vector<pid_t> childrenOf(pid_t pid);
// The program a process runs; empty once it has ended (a zombie runs none).
std::filesystem::path programOf(pid_t pid);
std::optional<pid_t> parentOf(pid_t pid);
// The processes that run `program` now.
std::vector<pid_t> processesOf(const std::filesystem::path& program);

// The peak memory of a process and of the children it starts together: the
// most their shares of resident memory came to at once, polled every
// millisecond from the moment this is made (a page two of them share, such
// as a decoder's result, counts once), and at least the parent's own peak.
class FamilyPeak {
public:
    explicit FamilyPeak(pid_t parent);
    ~FamilyPeak();
    FamilyPeak(const FamilyPeak&) = delete;
    FamilyPeak& operator=(const FamilyPeak&) = delete;

    // Their peak together; nullopt once the parent is gone.
    std::optional<long> kib();
    // The peak and the most children seen at once, for a failure's message.
    std::string describe();

private:
    void poll();

    const pid_t parent;
    std::mutex guard;
    long together = 0;
    std::size_t mostChildren = 0;
    std::atomic<bool> done{false};
    std::thread poller;
};
