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

} // namespace

int main()
{
    DecoderChannel channel;
    const std::string confinement = confineDecoder();
    decoding::Answer hello;
    std::string reason;
    if (!confinement.empty()) {
        reason = confinement.substr(0, resource::mostReasonBytes);
        hello.refused = 1;
        hello.reasonBytes = static_cast<std::uint32_t>(reason.size());
    }
    if (!answer(channel, hello, reason) || !confinement.empty())
        return notConfined;

    // A grant is a request of its own, with the room granted or not.
    DecoderService service([&channel](const decoding::Answer& asking) {
        decoding::Request grant;
        std::size_t received = 0;
        std::vector<SharedRegion::Handle> handles;
        return answer(channel, asking, "") && channel.receive(&grant, sizeof grant, received, handles) &&
               received == sizeof grant && handles.empty() && grant.frame == 1;
    });
    for (;;) {
        decoding::Request request;
        std::size_t received = 0;
        std::vector<SharedRegion::Handle> handles;
        if (!channel.receive(&request, sizeof request, received, handles) || received != sizeof request)
            return 0;
        // The file the game opened, then the room.
        std::vector<SharedRegion> regions;
        for (std::size_t i = 0; i < handles.size() && i < DecoderChannel::mostRegions; ++i)
            regions.push_back(i == 0 ? SharedRegion::mapFile(handles[i], request.fileBytes)
                                     : SharedRegion::adopt(handles[i], static_cast<std::size_t>(request.roomBytes)));
        const decoding::Answer done = service.serve(request, regions, reason);
        if (!answer(channel, done, reason))
            return 0;
    }
}
