// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "shared/SharedRegion.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The game's end of a decoder worker: a child process that is handed only
// its end of one channel, over which whole messages go both ways with the
// shared regions that come with them. It can always be stopped: waiting
// for it has a deadline, and it is killed, never left running, when it is
// late, when it is done with, and when the game ends, however the game
// ends: on Linux the kernel kills it once the game is gone, on Windows its
// Job Object closes with the game.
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

    // These two, like send, receive and stop, from the thread that uses
    // the worker. The processor time the worker has used so far, or in all
    // once it has been stopped; zero if it never started.
    std::chrono::nanoseconds cpuTime() const;
    // Lowers the most memory the worker may take to `bytes`, never raises
    // it: its address space on Linux, what it commits on Windows. Called
    // right before it is handed a task, so that the worker has the memory
    // of that task and no more; false if the worker is gone or the system
    // refused.
    bool limitMemory(std::uint64_t bytes);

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
    // A child that only this class reaps, so its pid names it until
    // stop(); the pidfd names it for good, and interrupt() on another
    // thread signals through it, which hits nothing once it is reaped.
    int pid = -1;
    int process = -1;
    int channel = -1;
    bool reaped = false;
    std::chrono::nanoseconds spent{0};
#endif
    std::string ending;
};
