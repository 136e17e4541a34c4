// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/AnswerCheck.h"

#include <cstring>

using decoding::Answer;
using decoding::Says;
using decoding::Task;
using Stage = AnswerCheck::Stage;

namespace {

// What may come at each point of the conversation, and where it leads;
// anything not in the table is a fault. One ask at most per request
// follows from it, and a result only after a granted ask where the task
// asks: nothing else leads to AwaitingResult.
struct Step {
    Stage at;
    Says says;
    Stage next;
};
// A texture, where its task asks for room, goes AwaitingAsk, Asked on AsksForRoom, then waits. No
// row starts at Asked, Idle or Over, so no message moves the conversation on from there: only
// granted() leads out of Asked, and only sent() out of Idle.
constexpr Step steps[] = {
    {Stage::Starting, Says::Ready, Stage::Idle},           {Stage::Starting, Says::Refused, Stage::Over},
    {Stage::AwaitingAsk, Says::AsksForRoom, Stage::Asked}, {Stage::AwaitingAsk, Says::Refused, Stage::Idle},
    {Stage::AwaitingResult, Says::Done, Stage::Idle},      {Stage::AwaitingResult, Says::Refused, Stage::Idle},
    {Stage::Denied, Says::Refused, Stage::Idle},
};

// Each pair of stage and message stands in the table once at most, so the first match is the only
// one. Null means the message is out of place.
const Step* stepFor(Stage at, Says says)
{
    for (const Step& step : steps) {
        if (step.at == at && step.says == says)
            return &step;
    }
    return nullptr;
}

std::string sizeText(const Answer& answer)
{
    return std::to_string(answer.width) + " x " + std::to_string(answer.height);
}

std::string soundText(const Answer& answer)
{
    return std::to_string(answer.frames) + " frames of " + std::to_string(answer.channels) + " channels at " +
           std::to_string(answer.sampleRate) + " Hz";
}

// Frame counts are left to the caller: a whole sound must have exactly the frames of its ask,
// while a track's chunk may have fewer than were asked for.
bool sameSound(const Answer& one, const Answer& other)
{
    return one.channels == other.channels && one.sampleRate == other.sampleRate;
}

} // namespace

void AnswerCheck::sent(const decoding::Request& sentRequest)
{
    request = sentRequest;
    // Without this the room granted for the last request would still count for this one.
    grantedBytes = 0;
    stage = decoding::asksForRoom(request.task) ? Stage::AwaitingAsk : Stage::AwaitingResult;
}

void AnswerCheck::granted(std::uint64_t roomBytes)
{
    grantedBytes = roomBytes;
    // A denied worker still owes its refusal: the conversation comes to Idle only once that has
    // been taken.
    stage = roomBytes > 0 ? Stage::AwaitingResult : Stage::Denied;
}

std::uint64_t AnswerCheck::bytesOf(const Answer& answer) const
{
    // The 0 stands in for a size whose bytes cannot be counted. A checked ask never gets there, as
    // askFault() refuses such a size, nor does resultFault(), which compares the size with the
    // ask's first.
    if (request.task == Task::Texture)
        return resource::imageBytes(answer.width, answer.height).value_or(0);
    // Checked already: at most mostChannels, and frames within a room.
    return answer.frames * answer.channels * sizeof(std::int16_t);
}

AnswerCheck::Checked AnswerCheck::check(const unsigned char* bytes, std::size_t length)
{
    Checked checked;
    const Stage at = stage;
    // Closed before anything is looked at, so that each early return below leaves the conversation
    // over. Only a message without fault sets the next stage, at the end.
    stage = Stage::Over;
    // A whole Answer has to be there before it is copied out. mostMessageBytes is itself one byte
    // too long, so a refusal with the longest reason, one byte shorter, is the longest message
    // that passes.
    if (length < sizeof(Answer) || length >= mostMessageBytes) {
        checked.fault = "a message of " + std::to_string(length) + " bytes";
        return checked;
    }
    // Copied and not cast, as the bytes need not be aligned for an Answer.
    std::memcpy(&checked.answer, bytes, sizeof(Answer));
    const Answer& answer = checked.answer;
    const Step* step = stepFor(at, answer.says);
    if (step == nullptr) {
        checked.fault = "a message (" + std::to_string(static_cast<std::uint32_t>(answer.says)) +
                        ") that may not come " +
                        (at == Stage::Idle       ? "after the answer"
                         : at == Stage::Asked    ? "before the grant"
                         : at == Stage::Denied   ? "after the room was refused"
                         : at == Stage::Starting ? "first"
                                                 : "now");
        return checked;
    }
    // The first message comes before any request, so it has no serial to match.
    if (at != Stage::Starting && answer.serial != request.serial) {
        checked.fault = "an answer to request " + std::to_string(answer.serial) + " where " +
                        std::to_string(request.serial) + " was asked";
        return checked;
    }
    // The reason's length is the worker's own number. It is held to the limit and then to the
    // bytes that really came, so that the copy below reads exactly the rest of the message.
    if (answer.says == Says::Refused) {
        if (answer.reasonBytes == 0 || answer.reasonBytes > resource::mostReasonBytes)
            checked.fault = "a reason of " + std::to_string(answer.reasonBytes) + " bytes";
        else if (length != sizeof(Answer) + answer.reasonBytes)
            checked.fault = "a reason of other than its " + std::to_string(answer.reasonBytes) + " bytes";
        else
            checked.reason.assign(reinterpret_cast<const char*>(bytes) + sizeof(Answer), answer.reasonBytes);
    } else if (length != sizeof(Answer) || answer.reasonBytes != 0) {
        checked.fault = "a reason with what is no refusal";
    } else if (answer.says == Says::AsksForRoom) {
        checked.fault = askFault(answer);
    } else if (answer.says == Says::Done) {
        checked.fault = resultFault(answer);
    }
    // A worker that refuses at its start has no fault, but its row leads to Over, so the
    // conversation stays closed.
    if (checked.fault.empty())
        stage = step->next;
    return checked;
}

// Only an ask that passes is recorded, so resultFault() compares a result with numbers already
// within the limits. Zero sides and zero frames are refused here too.
std::string AnswerCheck::askFault(const Answer& answer)
{
    if (request.task == Task::Texture) {
        const std::optional<std::uint64_t> bytes = resource::imageBytes(answer.width, answer.height);
        if (answer.width == 0 || answer.height == 0 || !bytes ||
            !resource::imageRefusal(answer.width, answer.height, request.fileBytes).empty())
            return "an image of " + sizeText(answer) + " pixels, beyond the limits";
    } else {
        if (!resource::soundFormatRefusal(answer.channels, answer.sampleRate).empty() || answer.frames == 0 ||
            !resource::soundEffectRefusal(answer.frames, answer.channels).empty())
            return "a sound of " + soundText(answer) + ", beyond the limits";
    }
    ask = answer;
    return "";
}

std::string AnswerCheck::resultFault(const Answer& answer)
{
    switch (request.task) {
    case Task::Texture:
        // Fitting the room is not enough: the result must have the very size that was asked for,
        // since the room was granted for that.
        if (answer.width != ask.width || answer.height != ask.height || bytesOf(answer) > grantedBytes)
            return "an image of " + sizeText(answer) + " pixels where " + sizeText(ask) + " were granted";
        return "";
    case Task::Sound:
        if (!sameSound(answer, ask) || answer.frames != ask.frames || bytesOf(answer) > grantedBytes)
            return "a sound of " + soundText(answer) + " where " + soundText(ask) + " were granted";
        return "";
    case Task::Font:
        if (answer.fontBytes > resource::fontBytesBudget(request.fileBytes))
            return "a font FreeType took " + std::to_string(answer.fontBytes) + " bytes for, beyond its budget";
        if (answer.tableBytes > request.roomBytes)
            return "a glyph table of " + std::to_string(answer.tableBytes) + " bytes, beyond the room it was given";
        return "";
    case Task::OpenTrack:
        // Opening a track brings its format alone, so a count of frames here is a fault.
        if (!resource::soundFormatRefusal(answer.channels, answer.sampleRate).empty() || answer.frames != 0)
            return "a track of " + soundText(answer);
        track = answer;
        return "";
    case Task::TrackChunk: {
        // Also keeps the division below from dividing by zero.
        if (track.channels == 0)
            return "a chunk of a track that was never opened";
        // The smaller of the frames asked for and those that fit the room handed over when the
        // track was opened. A room of 8000 bytes, for example, holds 4000 samples, which is 2000
        // frames of two channels.
        const std::uint64_t most = std::min<std::uint64_t>(request.frames, decoding::roomWithRequest(Task::OpenTrack) /
                                                                               sizeof(std::int16_t) / track.channels);
        if (!sameSound(answer, track) || answer.frames > most)
            return "a chunk of " + soundText(answer) + " where at most " + std::to_string(most) + " frames of " +
                   std::to_string(track.channels) + " channels were asked for";
        return "";
    }
    case Task::SeekTrack:
        // That it is done is the whole answer to a seek; the numbers beside it are not looked at.
        return "";
    }
    // Reached only by a task value that is none of the cases above.
    return "an answer to a request of no task";
}
