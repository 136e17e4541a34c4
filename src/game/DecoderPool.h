// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "game/DecoderClient.h"
#include "shared/DecoderProtocol.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The game's files decoded side by side, each in a decoder worker: a lane
// of its own for each worker, which reads the next file and hands it over,
// so that no file's decoder ever runs in the game. Files handed over while
// the pool is busy share one loading time (longestLoading) from the first
// of them: once it is spent and a worker has been killed at its deadline,
// the files not yet started are skipped, but for the level's own. The lanes and their workers end with close(), before
// the level's first frame; a later submission starts them again.
class DecoderPool {
public:
    struct Job {
        decoding::Task task = decoding::Task::Texture;
        std::filesystem::path file;
        // The level asks for the file's key: it is decoded first, and never
        // skipped because the tree's loading time is spent.
        bool levelFile = false;
    };

    struct Outcome {
        // Passed over unread: not a regular file. Its reason is empty for
        // a folder, which is passed over without a word.
        bool passedOver = false;
        DecoderClient::Result result;
        // A font the game wrote from the worker's glyph table, which SFML
        // opens: the player's own font never leaves its worker.
        std::vector<unsigned char> font;
    };

    // The outcomes of one submission, taken as they end, in any order.
    class Batch {
    public:
        explicit Batch(std::size_t count) : outcomes(count) {}
        // The index of the next outcome to end, or count once all are taken;
        // `needed` is the one the taker cannot go on without, whose room is
        // granted whatever the others hold.
        std::size_t next(std::size_t needed);
        Outcome& outcome(std::size_t index) { return outcomes[index]; }

    private:
        friend class DecoderPool;
        void finish(std::size_t index, Outcome outcome);

        std::mutex guard;
        std::condition_variable ended;
        std::vector<Outcome> outcomes;
        std::deque<std::size_t> finished;
        std::size_t taken = 0;
        std::atomic<std::size_t> needed{0};
    };

    ~DecoderPool();

    // The one pool of the game.
    static DecoderPool& shared();
    // The worker program: korvandi-decoder beside the game's own program,
    // unless the tests name their own.
    static std::filesystem::path program();
    static void useProgram(std::filesystem::path program);

    // Hands the jobs to the lanes, starting them if none run.
    std::shared_ptr<Batch> submit(std::vector<Job> jobs);
    // Ends the lanes and kills their workers; what is queued is skipped.
    void close();

private:
    struct Queued {
        std::shared_ptr<Batch> batch;
        std::size_t index;
        Job job;
    };

    void serve(DecoderClient& client);
    Outcome decode(DecoderClient& client, const Queued& queued);
    // A font's glyph table, checked, then written as the game's own
    // TrueType font; a worker whose table does not add up is killed.
    static void rebuildFont(DecoderClient& client, Outcome& outcome);
    // Holds `bytes` of the workers' results until the token goes: they wait
    // while others hold mostBytesInFlight, but for the one its taker needs.
    std::shared_ptr<void> reserve(std::uint64_t bytes, const Queued& queued);

    std::mutex guard;
    std::condition_variable waiting;
    std::deque<Queued> queue;
    std::atomic<bool> closing{false};
    // Jobs the lanes are decoding.
    std::size_t running = 0;
    // A worker of this loading was killed at its deadline.
    bool lateSeen = false;
    // The grants, under a lock of their own: a grant is given back wherever
    // its result goes, the pool's lock held or not.
    std::mutex grantGuard;
    std::uint64_t bytesInFlight = 0;
    std::condition_variable granted;
    std::chrono::steady_clock::time_point loadingEnds;
    std::vector<std::thread> lanes;
};
