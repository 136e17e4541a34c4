// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/DecoderClient.h"

#include "shared/PrintableText.h"
#include "shared/ResourceLimits.h"

#include <cstring>
#include <utility>

using decoding::Answer;
using decoding::Request;
using decoding::Says;

namespace {

using Clock = std::chrono::steady_clock;

// What a client without a grant of its own gives: whatever is asked for,
// as the checked ask is within the limits.
std::shared_ptr<void> grantAll(std::uint64_t)
{
    // Only a token that is not null counts as a grant; the number in it means nothing.
    return std::make_shared<int>(0);
}

} // namespace

DecoderClient::DecoderClient(std::filesystem::path program, Spare spare) : program(std::move(program)), spare(spare) {}

DecoderClient::~DecoderClient()
{
    stop();
}

// The worker is taken out under the lock but stopped after it is released, so that interrupt() is
// not held up while a process ends. Returns how it ended, or the empty string where none was busy.
std::string DecoderClient::stopBusy()
{
    std::unique_ptr<Worker> ended;
    {
        const std::lock_guard<std::mutex> lock(guard);
        ended.swap(busy);
    }
    return ended ? ended->process.stop() : "";
}

void DecoderClient::stop()
{
    stopBusy();
    // Declared before the lock, so it is destroyed after it: the spare's process ends with the
    // lock already released.
    std::unique_ptr<Worker> ended;
    const std::lock_guard<std::mutex> lock(guard);
    ended.swap(waiting);
}

// Leaves both pointers in place, as only the thread that uses the client may replace them. That
// thread's wait then ends, and it clears the worker away itself.
void DecoderClient::interrupt()
{
    const std::lock_guard<std::mutex> lock(guard);
    if (busy)
        busy->process.interrupt();
    if (waiting)
        waiting->process.interrupt();
}

void DecoderClient::start()
{
    // Read without the lock, since no other thread replaces it.
    if (waiting)
        return;
    // The process is started before the lock is taken, so interrupt() never waits for that.
    auto started = std::make_unique<Worker>(program);
    const std::lock_guard<std::mutex> lock(guard);
    waiting = std::move(started);
}

// Where a spare waits, the first start() does nothing and the spare becomes the busy one; where
// none does, one is started on the spot. A client that keeps a spare then starts the next, so it
// gets ready while this file decodes.
void DecoderClient::takeWorker()
{
    stopBusy();
    start();
    {
        const std::lock_guard<std::mutex> lock(guard);
        busy = std::move(waiting);
    }
    if (spare == Spare::Kept)
        start();
}

std::string DecoderClient::ready()
{
    // A worker that has greeted already, such as the track's on its second request, is Idle here
    // and is not waited for again. One whose process failed to start has nothing to say, and its
    // reason is given below.
    if (!busy->check.answered() && busy->process.startFailure().empty()) {
        // Its first message, taken as any other.
        std::vector<unsigned char> hello(AnswerCheck::mostMessageBytes);
        std::size_t received = 0;
        const WorkerProcess::Reply reply =
            busy->process.receive(hello.data(), hello.size(), received, Clock::now() + resource::longestWorkerStart);
        // Late and Ended stop here. A message with descriptors goes on, to be reported as a fault
        // rather than as a failed start.
        if (reply != WorkerProcess::Reply::Received && reply != WorkerProcess::Reply::Smuggled)
            return "the decoder did not start (" + stopBusy() + ")";
        const AnswerCheck::Checked checked = busy->check.check(hello.data(), received);
        if (reply == WorkerProcess::Reply::Smuggled || !checked.fault.empty()) {
            stopBusy();
            return "the decoder's answer does not add up (" +
                   (checked.fault.empty() ? std::string("a message with descriptors") : checked.fault) + ")";
        }
        if (checked.answer.says == Says::Refused) {
            stopBusy();
            return "the decoder cannot be confined: " + printableText(checked.reason);
        }
    }
    if (!busy->process.startFailure().empty()) {
        // Copied out first, because stopBusy() leaves no busy worker to ask.
        const std::string why = busy->process.startFailure();
        stopBusy();
        return why;
    }
    return "";
}

// Builds a new result, so that a room or grant the exchange had gathered is dropped with its own
// and only the reason goes back.
DecoderClient::Result DecoderClient::fault(const std::string& what)
{
    stopBusy();
    Result result;
    result.refusal = "the decoder's answer does not add up (" + what + ")";
    return result;
}

DecoderClient::Result DecoderClient::run(Request request, const std::vector<unsigned char>& file,
                                         std::chrono::milliseconds deadline, const std::string& late,
                                         const Reserve& reserve)
{
    takeWorker();
    request.fileBytes = file.size();
    request.roomBytes = decoding::roomWithRequest(request.task);
    std::vector<SharedRegion> regions;
    // The order matters: the file comes first and the room second, and exchange() takes the second
    // for the room the answer is in.
    regions.push_back(SharedRegion::make(static_cast<std::size_t>(request.fileBytes)));
    if (request.roomBytes > 0)
        regions.push_back(SharedRegion::make(static_cast<std::size_t>(request.roomBytes)));
    for (const SharedRegion& region : regions) {
        if (region.empty()) {
            stopBusy();
            Result none;
            none.refusal = "no memory to hand the file to the decoder";
            return none;
        }
    }
    // The data pointer of an empty vector may be null, which memcpy must not be given even for no
    // bytes.
    if (!file.empty())
        std::memcpy(regions[0].data(), file.data(), file.size());
    Result result = exchange(request, std::move(regions), deadline, late, reserve ? reserve : Reserve(grantAll));
    // The track's worker holds the track open; any other has done its file.
    if (request.task != decoding::Task::OpenTrack || !result.refusal.empty())
        stopBusy();
    return result;
}

// Uses the busy worker as it is, without takeWorker(), which would kill it and the open track with
// it. No regions go along, so the result has no room of its own.
DecoderClient::Result DecoderClient::ask(Request request, std::chrono::milliseconds deadline, const std::string& late)
{
    if (!busy) {
        Result none;
        none.refusal = "no track is open";
        return none;
    }
    return exchange(request, {}, deadline, late, {});
}

DecoderClient::Result DecoderClient::exchange(Request request, std::vector<SharedRegion> regions,
                                              std::chrono::milliseconds deadline, const std::string& late,
                                              const Reserve& reserve)
{
    Result result;
    result.refusal = ready();
    if (!result.refusal.empty())
        return result;
    // Counted over all the client's workers and requests, so an answer left over from an earlier
    // request does not match this one.
    request.serial = ++serial;
    // Both refer into the busy worker and are gone after stopBusy() or fault(), so each path below
    // that calls either returns at once.
    WorkerProcess& worker = busy->process;
    AnswerCheck& check = busy->check;
    const SharedRegion* handed[] = {regions.size() > 0 ? &regions[0] : nullptr,
                                    regions.size() > 1 ? &regions[1] : nullptr};
    // Moves the check out of Idle, where it would take every answer for a fault.
    check.sent(request);
    bool sent = worker.send(&request, sizeof request, handed, regions.size());
    Clock::time_point due = Clock::now() + deadline;
    std::vector<unsigned char> message(AnswerCheck::mostMessageBytes);
    AnswerCheck::Checked checked;
    // Goes round twice at most: once for an ask and once for what follows the grant, as the check
    // takes a second ask for a fault.
    for (;;) {
        std::size_t received = 0;
        // A send that failed counts as a worker that ended, which spares waiting for a reply until
        // the deadline.
        const WorkerProcess::Reply reply =
            sent ? worker.receive(message.data(), message.size(), received, due) : WorkerProcess::Reply::Ended;
        if (reply == WorkerProcess::Reply::Late) {
            stopBusy();
            result.late = true;
            result.refusal = late;
            return result;
        }
        if (reply == WorkerProcess::Reply::Ended) {
            result.refusal = "the decoder stopped on it (" + stopBusy() + ")";
            return result;
        }
        if (reply == WorkerProcess::Reply::Smuggled)
            return fault("a message with descriptors");
        checked = check.check(message.data(), received);
        if (!checked.fault.empty())
            return fault(checked.fault);
        if (checked.answer.says != Says::AsksForRoom)
            break;
        // The room is made now, to the size asked for and only once it is
        // granted; the game's wait for the grant is not the worker's time.
        const Clock::time_point asked = Clock::now();
        const std::uint64_t bytes = check.bytesOf(checked.answer);
        // The grant comes before the memory: reserve() may wait until other results are let go,
        // and only then is the room made.
        result.grant = reserve(bytes);
        SharedRegion room;
        if (result.grant)
            room = SharedRegion::make(static_cast<std::size_t>(bytes));
        // Covers both a grant that was denied and memory that could not be had; in the second case
        // the grant is given back at once.
        if (room.empty())
            result.grant.reset();
        // If the game took 3 seconds to grant the room, the worker's deadline moves 3 seconds
        // later.
        due += Clock::now() - asked;
        decoding::Grant grant;
        grant.serial = request.serial;
        grant.granted = room.empty() ? 0 : 1;
        grant.roomBytes = room.size();
        // A size of 0 puts the check at Denied. The worker is told so all the same, and the next
        // round takes its refusal.
        check.granted(room.size());
        const SharedRegion* granted[] = {&room};
        sent = worker.send(&grant, sizeof grant, granted, room.empty() ? 0 : 1);
        // Moved only after the send, which still points at the room.
        result.room = std::move(room);
    }
    result.answer = checked.answer;
    // Nothing may follow the answer: a second one, or a flood, shows here
    // or, for the track, as the next request's first message.
    std::size_t more = 0;
    // The deadline is now, so this takes only what has already come and does not wait. Nothing
    // there, or a worker that has ended, is no fault.
    const WorkerProcess::Reply after = worker.receive(message.data(), message.size(), more, Clock::now());
    if (after == WorkerProcess::Reply::Received || after == WorkerProcess::Reply::Smuggled)
        return fault("a message after its answer");
    if (checked.answer.says == Says::Refused) {
        result.refusal = printableText(checked.reason);
        // A worker may refuse even after its grant, for instance when the data turns out broken,
        // and then nothing of the room is kept.
        result.room = SharedRegion();
        result.grant.reset();
        return result;
    }
    // Here the room went out with the request; otherwise the result keeps the one made in the
    // loop, if any.
    if (regions.size() > 1)
        result.room = std::move(regions[1]);
    return result;
}
