// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/SharedRegion.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

// The game's end of a decoder worker: a child process that is handed only
// its end of one channel, over which whole messages go both ways with the
// shared regions that come with them. It can always be stopped: waiting
// for it has a deadline, and it is killed, never left running, when it is
// late, when it is done with, and when the game ends.
class WorkerProcess {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    explicit WorkerProcess(const std::filesystem::path& program);
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Why the program could not be started, or the empty string.
    const std::string& startFailure() const { return failure; }

    // One message, with the regions handed over to the worker; false if
    // the worker is gone.
    bool send(const void* bytes, std::size_t count, const SharedRegion* const* regions, std::size_t regionCount);

    // Smuggled: the message came with descriptors or handles, which a
    // worker has no business sending; they are closed unused.
    enum class Reply { Received, Late, Ended, Smuggled };
    // One message of at most `count` bytes by the deadline, its whole
    // length in `received`; a longer one is cut to `count`, and `received`
    // says more.
    Reply receive(void* into, std::size_t count, std::size_t& received, Deadline deadline);

    // Kills the worker if it still runs, waits for its end and says how it
    // ended: "signal 11", "exit code 3".
    std::string stop();
    // Kills the worker and returns at once, from any thread: a wait for it
    // on another ends.
    void interrupt();

private:
    std::string failure;
#ifdef _WIN32
    // Closed only by the destructor, so that interrupt() may use it while
    // another thread stops the worker.
    void* process = nullptr;
    void* job = nullptr;
    void* toWorker = nullptr;
    void* fromWorker = nullptr;
    std::atomic<bool> stopped{false};
    // A message was given up half read: what follows is out of step.
    bool outOfStep = false;
#else
    std::atomic<int> pid{-1};
    int channel = -1;
#endif
    std::string ending;
};
