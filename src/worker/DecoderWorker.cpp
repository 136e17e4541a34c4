// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvandi-decoder: the process in which the game's files are decoded.
// The game starts it with its end of one channel, and it answers one
// request after another until the game closes the channel or kills it.

#include "shared/DecoderChannel.h"
#include "shared/DecoderProtocol.h"
#include "shared/ResourceLimits.h"
#include "worker/Confinement.h"
#include "worker/DecoderService.h"

#ifdef KORVANDI_TEST_REQUESTS
#include "worker/Probe.h"
#endif

#include <cstring>
#include <vector>

namespace {

// The answer and its reason in one message.
bool answer(DecoderChannel& channel, const decoding::Answer& answer, const std::string& reason)
{
    std::vector<unsigned char> message(sizeof answer + answer.reasonBytes);
    std::memcpy(message.data(), &answer, sizeof answer);
    std::memcpy(message.data() + sizeof answer, reason.data(), answer.reasonBytes);
    return channel.send(message.data(), message.size());
}

// The worker's first answer says whether it is confined; one that is not
// says why, and ends.
constexpr int notConfined = 3;
// The game that started it had gone before it could tie itself to it.
constexpr int gameGone = 4;

} // namespace

int main(int argc, char** argv)
{
    if (!endsWithGame(argc > 1 ? argv[1] : nullptr))
        return gameGone;
    DecoderChannel channel;
#ifdef KORVANDI_TEST_REQUESTS
    Probe::beforeHello(channel, argv[0]);
#endif
    const std::string confinement = confineDecoder();
    decoding::Answer hello;
    hello.says = decoding::Says::Ready;
    std::string reason;
    if (!confinement.empty()) {
        reason = confinement.substr(0, resource::mostReasonBytes);
        hello.says = decoding::Says::Refused;
        hello.reasonBytes = static_cast<std::uint32_t>(reason.size());
    }
    if (!answer(channel, hello, reason) || !confinement.empty())
        return notConfined;

    std::uint32_t serial = 0;
    // The room comes with the game's grant, made to the size asked for.
    DecoderService service([&channel, &serial](decoding::Answer asking) {
        asking.says = decoding::Says::AsksForRoom;
        asking.serial = serial;
        decoding::Grant grant;
        std::size_t received = 0;
        std::vector<SharedRegion::Handle> handles;
        if (!answer(channel, asking, "") || !channel.receive(&grant, sizeof grant, received, handles) ||
            received != sizeof grant || grant.granted != 1 || handles.size() != 1)
            return SharedRegion();
        return SharedRegion::adopt(handles[0], static_cast<std::size_t>(grant.roomBytes));
    });
    for (;;) {
        decoding::Request request;
        std::size_t received = 0;
        std::vector<SharedRegion::Handle> handles;
        if (!channel.receive(&request, sizeof request, received, handles) || received != sizeof request)
            return 0;
        serial = request.serial;
        const std::uint64_t sizes[] = {request.fileBytes, request.roomBytes};
        std::vector<SharedRegion> regions;
        for (std::size_t i = 0; i < handles.size() && i < DecoderChannel::mostRegions; ++i)
            regions.push_back(SharedRegion::adopt(handles[i], static_cast<std::size_t>(sizes[i])));
#ifdef KORVANDI_TEST_REQUESTS
        Probe::onRequest(channel, request, regions);
#endif
        decoding::Answer done = service.serve(request, regions, reason);
        done.serial = serial;
        if (!answer(channel, done, reason))
            return 0;
    }
}
