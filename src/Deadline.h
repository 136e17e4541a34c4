// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// A library call that may never return (libsndfile stuck on a damaged
// header, FreeType running a font's endless charstring) runs on a thread of
// its own and is waited for at most so long.
namespace resource {

// A thread given up on cannot be stopped: it spins on until the game ends,
// taking only the time the game leaves. Linux's idle policy or, where
// there is none (MinGW's threads for Windows), the usual policy at its
// lowest priority.
void leaveToIdleTime(std::thread& thread);

// What `work` returns, or nothing when it has not returned within
// `longest`. The thread owns `work` and all it holds; should a call given
// up on return after all, its result is dropped there, while what `work`
// holds is still there, so a result that owns a handle closes it itself.
template <typename Work>
auto withinDeadline(std::chrono::milliseconds longest, Work work) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    struct Handover {
        std::mutex guard;
        std::condition_variable finished;
        std::optional<Result> result;
        bool abandoned = false;
    };
    const auto handover = std::make_shared<Handover>();
    std::thread worker([handover, work = std::move(work)]() mutable {
        Result done = work();
        const std::lock_guard<std::mutex> lock(handover->guard);
        if (handover->abandoned)
            return;
        handover->result.emplace(std::move(done));
        handover->finished.notify_one();
    });
    std::unique_lock<std::mutex> lock(handover->guard);
    if (!handover->finished.wait_for(lock, longest, [&handover] { return handover->result.has_value(); })) {
        handover->abandoned = true;
        leaveToIdleTime(worker);
        worker.detach();
        return std::nullopt;
    }
    lock.unlock();
    worker.join();
    return std::move(handover->result);
}

} // namespace resource
