// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/DecoderPool.h"

#include "game/GlyphTableReader.h"
#include "game/ProgramFolder.h"
#include "game/ResourceFile.h"
#include "game/TrueTypeWriter.h"
#include "shared/ResourceLimits.h"

#include <algorithm>
#include <utility>

using decoding::Task;

namespace {

// A static inside a function is made on first use, so it is ready however early another file's
// static objects ask for it.
std::filesystem::path& chosenProgram()
{
    static std::filesystem::path program;
    return program;
}

} // namespace

// Gives the files in the order they finish, not the order they were handed over: three files may
// come as 2, 0, 1, and the next call returns 3, the batch's size, for the end.
std::size_t DecoderPool::Batch::next(std::size_t needing)
{
    // Set before the wait, so that a lane held up in reserve() with this very file can go on while
    // the taker waits here.
    needed = needing;
    std::unique_lock<std::mutex> lock(guard);
    if (taken == outcomes.size())
        return taken;
    ended.wait(lock, [this] { return !finished.empty(); });
    const std::size_t index = finished.front();
    finished.pop_front();
    ++taken;
    return index;
}

// The outcome is in place before its index is queued, both under the lock, so whoever gets the
// index from next() finds the outcome finished.
void DecoderPool::Batch::finish(std::size_t index, Outcome outcome)
{
    const std::lock_guard<std::mutex> lock(guard);
    outcomes[index] = std::move(outcome);
    finished.push_back(index);
    ended.notify_one();
}

DecoderPool::~DecoderPool()
{
    close();
}

DecoderPool& DecoderPool::shared()
{
    static DecoderPool pool;
    return pool;
}

std::filesystem::path DecoderPool::program()
{
    if (!chosenProgram().empty())
        return chosenProgram();
#ifdef _WIN32
    return programFolder() / "korvandi-decoder.exe";
#else
    return programFolder() / "korvandi-decoder";
#endif
}

void DecoderPool::useProgram(std::filesystem::path program)
{
    chosenProgram() = std::move(program);
}

std::shared_ptr<DecoderPool::Batch> DecoderPool::submit(std::vector<Job> jobs)
{
    auto batch = std::make_shared<Batch>(jobs.size());
    const std::lock_guard<std::mutex> lock(guard);
    // The files handed over while others are still being decoded share
    // their loading time: a tree's folders come one right after another.
    if (queue.empty() && running == 0) {
        loadingEnds = std::chrono::steady_clock::now() + resource::longestLoading;
        lateSeen = false;
    }
    // Lanes are started by the first batch, and again by the first one after close(), which takes
    // them all away and leaves closing set.
    if (lanes.empty()) {
        closing = false;
        // The count of cores is 0 where it cannot be known, which without the max would start no
        // lane and leave the batch waiting for good.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(resource::mostDecoderWorkers, cores);
        for (unsigned i = 0; i < count; ++i) {
            // Each lane has its own client, so no two threads share a worker. A new lane cannot
            // take a file until this function lets go of the lock.
            lanes.emplace_back([this] {
                // A worker a file, with the next one started beside it.
                DecoderClient client(program(), DecoderClient::Spare::Kept);
                client.start();
                serve(client);
            });
        }
    }
    // The level's files go ahead of every other, in the order they came.
    auto levelEnd =
        std::find_if(queue.begin(), queue.end(), [](const Queued& queued) { return !queued.job.levelFile; });
    // An insertion into a deque invalidates its iterators, so the place for the next is taken from
    // the one insert returns. With L1 and a queued, adding b and L2 gives L1, L2, a, b.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].levelFile)
            levelEnd = std::next(queue.insert(levelEnd, Queued{batch, i, jobs[i]}));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].levelFile)
            queue.push_back(Queued{batch, i, jobs[i]});
    }
    waiting.notify_all();
    return batch;
}

// The lanes are joined without the lock, which serve() needs in order to end. A lane in the middle
// of a file finishes it first; one waiting for a grant sees closing, is granted nothing, and goes
// on to end.
void DecoderPool::close()
{
    std::vector<std::thread> ending;
    {
        const std::lock_guard<std::mutex> lock(guard);
        closing = true;
        ending.swap(lanes);
        waiting.notify_all();
    }
    for (std::thread& lane : ending)
        lane.join();
    std::deque<Queued> left;
    {
        const std::lock_guard<std::mutex> lock(guard);
        left.swap(queue);
    }
    // Outside the lock: a batch no one takes any more goes with the last of
    // these, and the grants of its results with it.
    for (Queued& queued : left) {
        // Files no lane took still get an outcome, or a taker in next() would wait for them for
        // ever.
        Outcome skipped;
        skipped.result.refusal = "the game stopped decoding";
        queued.batch->finish(queued.index, std::move(skipped));
    }
}

void DecoderPool::serve(DecoderClient& client)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(guard);
        // Closing is looked at before the queue, so files still queued are left for close() to
        // finish.
        waiting.wait(lock, [this] { return closing || !queue.empty(); });
        if (closing)
            return;
        Queued queued = std::move(queue.front());
        queue.pop_front();
        // Running past the loading time does not skip a file by itself: some file must have been
        // late as well, and the level's own files are decoded in any case.
        const bool timeSpent = !queued.job.levelFile && lateSeen && std::chrono::steady_clock::now() >= loadingEnds;
        // Raised before the lock is released. Otherwise a batch handed over now could find the
        // queue empty and nothing running, and start the loading time afresh.
        ++running;
        lock.unlock();
        Outcome outcome;
        if (timeSpent)
            outcome.result.refusal = decoding::loadingSpentReason();
        else
            outcome = decode(client, queued);
        // Read before the outcome is moved away.
        const bool late = outcome.result.late;
        queued.batch->finish(queued.index, std::move(outcome));
        lock.lock();
        --running;
        lateSeen = lateSeen || late;
    }
}

DecoderPool::Outcome DecoderPool::decode(DecoderClient& client, const Queued& queued)
{
    Outcome outcome;
    const Job& job = queued.job;
    // Looked at before the file is read, since opening a pipe, for one, can wait for a writer
    // without end.
    if (const resource::NotRegular entry = resource::notRegularFile(job.file); entry.passedOver()) {
        outcome.passedOver = true;
        outcome.result.refusal = entry.skipReason();
        return outcome;
    }
    resource::FileBytes read = resource::readFileBytes(job.file);
    if (!read.error.empty()) {
        outcome.result.refusal = read.error;
        return outcome;
    }
    decoding::Request request;
    request.task = job.task;
    // Holds the queued file by reference, which is enough because run() returns before the file
    // goes out of scope in serve().
    const auto grant = [this, &queued](std::uint64_t bytes) { return reserve(bytes, queued); };
    outcome.result =
        client.run(request, read.bytes, decoding::deadlineOf(job.task), decoding::lateReason(job.task), grant);
    if (job.task == Task::Font && outcome.result.refusal.empty())
        rebuildFont(client, outcome);
    return outcome;
}

void DecoderPool::rebuildFont(DecoderClient& client, Outcome& outcome)
{
    DecoderClient::Result& result = outcome.result;
    const GlyphTableRead table = readGlyphTable(result.room.data(), result.answer.tableBytes);
    // The room and its grant go now: the font is the game's own from here.
    result.room = SharedRegion();
    result.grant.reset();
    if (!table.fault.empty()) {
        // The font's own worker ended with run(); this ends the spare too, and the next file
        // starts a new one.
        client.stop();
        result.refusal = "the decoder's answer does not add up (" + table.fault + ")";
        return;
    }
    outcome.font = writeTrueType(table.font);
}

// Holds a lane back while its room would take the bytes in flight over the limit. If that were 100
// with 60 in use, 40 more would pass and 50 would wait. The file the taker is waiting for goes
// ahead regardless: the grants in its way may belong to results that same taker has yet to
// collect, and both would wait for ever.
std::shared_ptr<void> DecoderPool::reserve(std::uint64_t bytes, const Queued& queued)
{
    std::unique_lock<std::mutex> lock(grantGuard);
    // The taker may come to need this one while it waits: looked at again
    // every few milliseconds.
    while (!closing && bytesInFlight + bytes > resource::mostBytesInFlight && queued.batch->needed != queued.index)
        granted.wait_for(lock, std::chrono::milliseconds(5));
    // The client takes null for a denial, so the worker is told it gets no room.
    if (closing)
        return nullptr;
    bytesInFlight += bytes;
    // A grant goes with its result, wherever that is let go of.
    return std::shared_ptr<void>(this, [this, bytes](void*) {
        // The last copy may go on the taker's thread, so the count is taken down under its lock.
        // Nothing is deleted here: the pointer only carries the pool, which has to outlive every
        // grant.
        const std::lock_guard<std::mutex> released(grantGuard);
        bytesInFlight -= bytes;
        granted.notify_all();
    });
}
