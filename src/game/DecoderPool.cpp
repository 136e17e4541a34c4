// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/DecoderPool.h"

#include "game/GlyphTableReader.h"
#include "game/OpenedFile.h"
#include "game/ProgramFolder.h"
#include "game/ResourceFile.h"
#include "game/TrueTypeWriter.h"
#include "shared/ResourceLimits.h"

#include <algorithm>
#include <utility>

using decoding::Answer;
using decoding::Task;

namespace {

// What the store holds of a result (see mostStoreBytes): a texture's
// pixels, a sound's samples twice, a font's bytes and what FreeType took.
std::uint64_t storeBytesOf(Task task, const Answer& answer, std::uint64_t fileBytes)
{
    switch (task) {
    case Task::Texture:
        return decoding::roomAsked(task, answer);
    case Task::Font:
        return fileBytes + answer.fontBytes;
    default:
        return decoding::roomAsked(task, answer) * 2;
    }
}

std::filesystem::path& chosenProgram()
{
    static std::filesystem::path program;
    return program;
}

} // namespace

std::size_t DecoderPool::Batch::next(std::size_t needing)
{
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

std::shared_ptr<DecoderPool::Batch> DecoderPool::submit(std::vector<Job> jobs, std::uint64_t storeHolds)
{
    auto batch = std::make_shared<Batch>(jobs.size());
    const std::lock_guard<std::mutex> lock(guard);
    const std::lock_guard<std::mutex> budget(grantGuard);
    // The files handed over while others are still being decoded share
    // their loading time and budget: a tree's folders come one right after
    // another.
    if (queue.empty() && running == 0) {
        loadingEnds = std::chrono::steady_clock::now() + resource::longestLoading;
        lateSeen = false;
        budgetLeft = resource::mostStoreBytes - std::min(storeHolds, resource::mostStoreBytes);
        roomsKept.clear();
        roomsTaken.clear();
    }
    // Each name of the game's own is kept room for once, whichever of its
    // files takes it.
    for (const Job& job : jobs) {
        if (!job.gameName.empty() && roomsKept.insert({job.task, job.gameName}).second)
            budgetLeft -= std::min(budgetLeft, resource::gameFileRoom);
    }
    if (lanes.empty()) {
        closing = false;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(resource::mostDecoderWorkers, cores);
        for (unsigned i = 0; i < count; ++i) {
            lanes.emplace_back([this] {
                // A worker a file, with the next one started beside it.
                DecoderClient client(program(), DecoderClient::Spare::Kept);
                client.start();
                serve(client);
            });
        }
    }
    // The game's files go ahead of every other, in the order they came.
    auto gameEnd =
        std::find_if(queue.begin(), queue.end(), [](const Queued& queued) { return queued.job.gameName.empty(); });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].gameName.empty())
            gameEnd = std::next(queue.insert(gameEnd, Queued{batch, i, jobs[i]}));
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].gameName.empty())
            queue.push_back(Queued{batch, i, jobs[i]});
    }
    waiting.notify_all();
    return batch;
}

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
        Outcome skipped;
        skipped.result.refusal = "the game stopped decoding";
        queued.batch->finish(queued.index, std::move(skipped));
    }
}

void DecoderPool::serve(DecoderClient& client)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(guard);
        waiting.wait(lock, [this] { return closing || !queue.empty(); });
        if (closing)
            return;
        Queued queued = std::move(queue.front());
        queue.pop_front();
        queued.turn = turnsGiven++;
        const bool timeSpent =
            queued.job.gameName.empty() && lateSeen && std::chrono::steady_clock::now() >= loadingEnds;
        ++running;
        lock.unlock();
        Outcome outcome;
        if (timeSpent) {
            settle(queued.turn);
            outcome.result.refusal = decoding::loadingSpentReason();
        } else {
            outcome = decode(client, queued);
        }
        const bool late = outcome.result.late;
        queued.batch->finish(queued.index, std::move(outcome));
        lock.lock();
        --running;
        lateSeen = lateSeen || late;
    }
}

// A job's turn at the budget, passed on once: by its charge, or at the
// latest when its decode ends.
class DecoderPool::Turn {
public:
    Turn(DecoderPool& pool, std::uint64_t turn) : pool(pool), turn(turn) {}
    ~Turn() { pass(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    void pass()
    {
        if (!passed)
            pool.settle(turn);
        passed = true;
    }

private:
    DecoderPool& pool;
    std::uint64_t turn;
    bool passed = false;
};

DecoderPool::Outcome DecoderPool::decode(DecoderClient& client, const Queued& queued)
{
    Outcome outcome;
    const Job& job = queued.job;
    Turn turn(*this, queued.turn);
    if (const resource::NotRegular entry = resource::notRegularFile(job.file); entry.passedOver()) {
        outcome.passedOver = true;
        outcome.result.refusal = entry.skipReason();
        return outcome;
    }
    const OpenedFile file(job.file);
    if (!file.error().empty()) {
        outcome.result.refusal = file.error();
        return outcome;
    }
    decoding::Request request;
    request.task = job.task;
    // The budget is charged what the header says the result will hold.
    // A sound whose header tells no length keeps its turn while it
    // decodes, if the budget has what the longest effect would hold, and
    // is charged what it holds once it is done.
    bool overBudget = false;
    bool untold = false;
    const auto grant = [&](const Answer& asking) -> std::shared_ptr<void> {
        if (!waitForTurn(queued))
            return nullptr;
        untold = job.task == Task::Sound && asking.frames == 0;
        Answer most = asking;
        most.frames = resource::mostSoundEffectBytes / sizeof(std::int16_t) / std::max(asking.channels, 1u);
        const std::uint64_t bytes = storeBytesOf(job.task, untold ? most : asking, 0);
        overBudget = !(untold ? affords(queued, bytes) : spend(queued, bytes));
        if (overBudget || !untold)
            turn.pass();
        return overBudget ? nullptr : reserve(decoding::roomAsked(job.task, asking), queued, untold);
    };
    outcome.result = client.run(request, file, decoding::deadlineOf(job.task), decoding::lateReason(job.task), grant);
    if (overBudget)
        outcome.result.refusal = resource::storeBudgetRefusal();
    // A font is charged once its check is done, as only then does the
    // worker tell what FreeType took.
    if (outcome.result.refusal.empty() && (untold || job.task == Task::Font) &&
        !(waitForTurn(queued) && spend(queued, storeBytesOf(job.task, outcome.result.answer, file.size())))) {
        outcome.result = {};
        outcome.result.refusal = resource::storeBudgetRefusal();
    }
    turn.pass();
    if (job.task == Task::Font && outcome.result.refusal.empty())
        rebuildFont(outcome);
    return outcome;
}

void DecoderPool::rebuildFont(Outcome& outcome)
{
    DecoderClient::Result& result = outcome.result;
    const GlyphTableRead table = readGlyphTable(result.room.data(), result.answer.tableBytes);
    // The room and its grant go now: the font is the game's own from here.
    result.room = SharedRegion();
    result.grant.reset();
    // Its worker has ended with its file: the table stays as it was left.
    if (!table.fault.empty()) {
        result.refusal = "the decoder's answer does not add up (" + table.fault + ")";
        return;
    }
    outcome.font = writeTrueType(table.font);
}

std::shared_ptr<void> DecoderPool::reserve(std::uint64_t bytes, const Queued& queued, bool holdsTurn)
{
    std::unique_lock<std::mutex> lock(grantGuard);
    // The taker may come to need this one while it waits: looked at again
    // every few milliseconds. The job that holds its turn waits for no
    // other, as the others wait for it: one sound more in flight at most.
    while (!closing && !holdsTurn && bytesInFlight + bytes > resource::mostBytesInFlight &&
           queued.batch->needed != queued.index)
        granted.wait_for(lock, std::chrono::milliseconds(5));
    if (closing)
        return nullptr;
    bytesInFlight += bytes;
    // A grant goes with its result, wherever that is let go of.
    return std::shared_ptr<void>(this, [this, bytes](void*) {
        const std::lock_guard<std::mutex> released(grantGuard);
        bytesInFlight -= bytes;
        granted.notify_all();
    });
}

bool DecoderPool::waitForTurn(const Queued& queued)
{
    std::unique_lock<std::mutex> lock(grantGuard);
    while (!closing && turnServed != queued.turn)
        granted.wait_for(lock, std::chrono::milliseconds(5));
    return !closing;
}

std::uint64_t DecoderPool::owedBy(const Queued& queued, std::uint64_t bytes) const
{
    const Job& job = queued.job;
    if (job.gameName.empty() || roomsTaken.count({job.task, job.gameName}) != 0)
        return bytes;
    return bytes - std::min(bytes, resource::gameFileRoom);
}

bool DecoderPool::affords(const Queued& queued, std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> lock(grantGuard);
    return owedBy(queued, bytes) <= budgetLeft;
}

bool DecoderPool::spend(const Queued& queued, std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> lock(grantGuard);
    const std::uint64_t owed = owedBy(queued, bytes);
    if (owed > budgetLeft)
        return false;
    budgetLeft -= owed;
    if (!queued.job.gameName.empty())
        roomsTaken.insert({queued.job.task, queued.job.gameName});
    return true;
}

void DecoderPool::settle(std::uint64_t turn)
{
    const std::lock_guard<std::mutex> lock(grantGuard);
    settledAhead.insert(turn);
    while (!settledAhead.empty() && *settledAhead.begin() == turnServed) {
        settledAhead.erase(settledAhead.begin());
        ++turnServed;
    }
    granted.notify_all();
}
