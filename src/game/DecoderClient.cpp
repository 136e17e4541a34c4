// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/DecoderClient.h"

#include "shared/PrintableText.h"
#include "shared/ResourceLimits.h"

#include <cstring>
#include <utility>

using decoding::Answer;
using decoding::Request;

namespace {

using Clock = std::chrono::steady_clock;

// An answer and its reason: one byte more than the longest, so that a
// longer message shows as one.
constexpr std::size_t mostAnswerBytes = sizeof(Answer) + resource::mostReasonBytes + 1;

// Why a result does not go with the grant its request called for, or the
// empty string: what the store is charged for is what the worker asked
// room for, so a result may be no larger, and none may come unasked or
// where no room was granted.
std::string grantFault(const Request& request, bool asked, const DecoderClient::Result& result,
                       std::uint64_t askedBytes)
{
    if (request.asks == 0 || result.answer.refused != 0)
        return "";
    if (!asked)
        return "a result it did not ask room for";
    if (!result.grant)
        return "a result in room it was not granted";
    if (decoding::bytesOf(request.task, result.answer) > askedBytes)
        return "a result larger than the room it asked for";
    return "";
}

} // namespace

DecoderClient::DecoderClient(std::filesystem::path program) : program(std::move(program)) {}

void DecoderClient::stop()
{
    std::unique_ptr<WorkerProcess> ended;
    const std::lock_guard<std::mutex> lock(guard);
    ended.swap(worker);
}

void DecoderClient::interrupt()
{
    const std::lock_guard<std::mutex> lock(guard);
    if (worker)
        worker->interrupt();
}

void DecoderClient::start()
{
    if (worker)
        return;
    auto started = std::make_unique<WorkerProcess>(program);
    const std::lock_guard<std::mutex> lock(guard);
    worker = std::move(started);
    confined = false;
}

std::string DecoderClient::ready()
{
    start();
    if (confined)
        return "";
    if (!worker->startFailure().empty()) {
        const std::string why = worker->startFailure();
        stop();
        return why;
    }
    std::vector<unsigned char> hello(mostAnswerBytes);
    std::size_t received = 0;
    const WorkerProcess::Reply reply =
        worker->receive(hello.data(), hello.size(), received, Clock::now() + resource::longestWorkerStart);
    Answer answer;
    if (reply == WorkerProcess::Reply::Received && received >= sizeof answer)
        std::memcpy(&answer, hello.data(), sizeof answer);
    std::string why;
    if (reply != WorkerProcess::Reply::Received || received < sizeof answer)
        why = "the decoder did not start (" + worker->stop() + ")";
    else if (answer.refused != 0)
        why = "the decoder cannot be confined: " +
              printableText(std::string(reinterpret_cast<const char*>(hello.data()) + sizeof answer,
                                        std::min(received - sizeof answer, std::size_t{answer.reasonBytes})));
    if (!why.empty())
        stop();
    confined = why.empty();
    return why;
}

DecoderClient::Result DecoderClient::run(Request request, const OpenedFile& file, std::chrono::milliseconds deadline,
                                         const std::string& late, const Reserve& reserve)
{
    request.fileBytes = file.size();
    request.roomBytes = decoding::roomFor(request.task);
    // Only what fills a room asks for it first.
    request.asks = reserve && request.roomBytes > 0 ? 1 : 0;
    SharedRegion room = SharedRegion::make(static_cast<std::size_t>(request.roomBytes));
    if (room.empty()) {
        Result none;
        none.refusal = "no memory to hand the file to the decoder";
        return none;
    }
    const std::vector<SharedRegion::Handle> handed = {file.handle(), room.handle()};
    return exchange(request, handed, std::move(room), deadline, late, reserve);
}

DecoderClient::Result DecoderClient::ask(const Request& request, std::chrono::milliseconds deadline,
                                         const std::string& late)
{
    return exchange(request, {}, SharedRegion(), deadline, late, {});
}

DecoderClient::Result DecoderClient::exchange(const Request& request, const std::vector<SharedRegion::Handle>& handed,
                                              SharedRegion room, std::chrono::milliseconds deadline,
                                              const std::string& late, const Reserve& reserve)
{
    Result result;
    result.refusal = ready();
    if (!result.refusal.empty())
        return result;
    std::vector<unsigned char> message(mostAnswerBytes);
    std::size_t received = 0;
    bool sent = worker->send(&request, sizeof request, handed);
    std::uint64_t askedBytes = 0;
    for (bool asked = false;;) {
        const WorkerProcess::Reply reply =
            sent ? worker->receive(message.data(), message.size(), received, Clock::now() + deadline)
                 : WorkerProcess::Reply::Ended;
        if (reply == WorkerProcess::Reply::Late) {
            stop();
            result.late = true;
            result.refusal = late;
            return result;
        }
        if (reply == WorkerProcess::Reply::Ended) {
            result.refusal = "the decoder stopped on it (" + worker->stop() + ")";
            stop();
            return result;
        }
        std::string fault;
        if (received < sizeof(Answer) || received >= mostAnswerBytes) {
            fault = "a message of " + std::to_string(received) + " bytes";
        } else {
            std::memcpy(&result.answer, message.data(), sizeof(Answer));
            fault = decoding::answerFault(request, result.answer);
            if (fault.empty() && received != sizeof(Answer) + result.answer.reasonBytes)
                fault = "a reason of other than its " + std::to_string(result.answer.reasonBytes) + " bytes";
            if (fault.empty() && result.answer.asks == 1 && (asked || result.answer.refused != 0))
                fault = "a second request for room";
            if (fault.empty() && result.answer.asks == 0)
                fault = grantFault(request, asked, result, askedBytes);
        }
        if (!fault.empty()) {
            stop();
            result.refusal = "the decoder's answer does not add up (" + fault + ")";
            return result;
        }
        if (result.answer.asks == 0)
            break;
        // The deadline starts again once the room is granted: the wait for
        // it is the game's, not the worker's.
        asked = true;
        askedBytes = decoding::roomAsked(request, result.answer);
        result.grant = reserve(result.answer);
        Request grant = request;
        grant.frame = result.grant ? 1 : 0;
        sent = worker->send(&grant, sizeof grant);
    }
    if (result.answer.refused != 0) {
        result.refusal = printableText(
            std::string(reinterpret_cast<const char*>(message.data()) + sizeof(Answer), result.answer.reasonBytes));
        return result;
    }
    result.room = std::move(room);
    return result;
}
