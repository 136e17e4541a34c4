// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "worker/DecoderService.h"

#include "shared/ResourceLimits.h"
#include "worker/decoders/FontCheck.h"
#include "worker/decoders/ImageDecoder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#ifdef KORVANDI_TEST_REQUESTS
#ifdef _WIN32
// winsock2.h before windows.h, which would bring the older winsock.h.
#include <winsock2.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#endif

using decoding::Answer;
using decoding::Request;
using decoding::Task;

namespace {

Answer refusal(const std::string& why, std::string& reason)
{
    Answer answer;
    reason = why.substr(0, resource::mostReasonBytes);
    if (reason.empty())
        reason = "refused without a reason";
    answer.refused = 1;
    answer.reasonBytes = static_cast<std::uint32_t>(reason.size());
    return answer;
}

// The file's bytes, where the worker mapped them.
resource::ByteView fileOf(const std::vector<SharedRegion>& regions)
{
    return resource::ByteView(regions[0].data(), regions[0].size());
}

bool hasRegions(const std::vector<SharedRegion>& regions)
{
    return regions.size() == 2 && !regions[0].empty() && !regions[1].empty();
}

// A sound's file as its decoders read it, from the mapping, letting go of
// the pages behind the reads a mebibyte at a time: a file read through, a
// track as it plays or a search through the whole of it, is never held
// whole, and a decoder that reads a few bytes at a time pays no call for
// each.
class MappedSoundBytes : public resource::MemoryBytes {
public:
    explicit MappedSoundBytes(const SharedRegion& file) : MemoryBytes(file.data(), file.size()), file(file) {}

    std::int64_t read(void* into, std::int64_t count) override
    {
        const std::int64_t got = MemoryBytes::read(into, count);
        const std::int64_t at = tell();
        if (at < keptFrom) {
            keptFrom = at;
        } else if (at - keptFrom >= window) {
            file.letGo(static_cast<std::size_t>(keptFrom), static_cast<std::size_t>(at - keptFrom));
            keptFrom = at;
        }
        return got;
    }

private:
    static constexpr std::int64_t window = 1 << 20;
    const SharedRegion& file;
    // Where the pages that may still be held begin.
    std::int64_t keptFrom = 0;
};

// The pixels go straight into the room the game shares, once it has
// granted that much, where the request says to ask.
class SharedPixelRoom : public resource::PixelRoom {
public:
    SharedPixelRoom(const Request& request, SharedRegion& room, const DecoderService::Ask& ask)
        : request(request), room(room), ask(ask)
    {
    }

    std::uint8_t* take(unsigned width, unsigned height) override
    {
        Answer asking;
        asking.asks = 1;
        asking.width = width;
        asking.height = height;
        if (decoding::bytesOf(Task::Texture, asking) > room.size() || (request.asks != 0 && !ask(asking)))
            return nullptr;
        return room.data();
    }

private:
    const Request& request;
    SharedRegion& room;
    const DecoderService::Ask& ask;
};

// The samples go straight into the room the game shares, once it has
// granted their size as the header tells it, where the request says to ask.
class SharedSampleRoom : public resource::SampleRoom {
public:
    SharedSampleRoom(const Request& request, SharedRegion& room, const DecoderService::Ask& ask)
        : request(request), room(room), ask(ask)
    {
    }

    std::int16_t* take(unsigned channels, unsigned rate, std::uint64_t frames) override
    {
        Answer asking;
        asking.asks = 1;
        asking.width = channels;
        asking.height = rate;
        asking.frames = frames;
        if (decoding::bytesOf(Task::Sound, asking) > room.size() || (request.asks != 0 && !ask(asking)))
            return nullptr;
        return reinterpret_cast<std::int16_t*>(room.data());
    }

private:
    const Request& request;
    SharedRegion& room;
    const DecoderService::Ask& ask;
};

#ifdef KORVANDI_TEST_REQUESTS
#ifdef _WIN32
// Windows has no filter that kills the worker on a call: what its job and
// its token refuse it fails. A refused call ends the worker with this exit
// code, SIGSYS's number, which ends it on Linux; one that was let through
// leaves it spinning, and late.
constexpr UINT refusedCall = 31;

// Whether the call that the confinement should refuse went through.
bool triedAndAllowed(Task task)
{
    switch (task) {
    case Task::OpenFile: {
        // A low-integrity token may read, but not write, the player's files.
        wchar_t folder[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH + 1, folder) == 0)
            return false;
        const std::wstring path = std::wstring(folder) + L"korvandi-decoder-probe.txt";
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        return file != INVALID_HANDLE_VALUE;
    }
    case Task::MakeSocket: {
        WSADATA winsock;
        return WSAStartup(MAKEWORD(2, 2), &winsock) == 0 && socket(AF_INET, SOCK_STREAM, 0) != INVALID_SOCKET;
    }
    case Task::RunProgram: {
        // The job admits one process, the worker itself.
        wchar_t program[MAX_PATH + 1] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        return CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &started) != 0;
    }
    default:
        return true;
    }
}
#endif

// What the tests' own worker does on the requests that try its limits.
[[noreturn]] void misbehave(Task task)
{
    switch (task) {
    case Task::Crash: {
        volatile int* const nowhere = nullptr;
        *nowhere = 1;
        break;
    }
#ifdef _WIN32
    case Task::OpenFile:
    case Task::MakeSocket:
    case Task::RunProgram:
        if (!triedAndAllowed(task))
            ExitProcess(refusedCall);
        break;
#else
    case Task::OpenFile:
        open("/etc/hostname", O_RDONLY);
        break;
    case Task::MakeSocket:
        socket(AF_INET, SOCK_STREAM, 0);
        break;
    case Task::RunProgram: {
        char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
        execv("/bin/true", argv);
        break;
    }
#endif
    default:
        break;
    }
    for (volatile unsigned long spin = 0;; spin = spin + 1) {
    }
}
#endif

} // namespace

Answer DecoderService::serve(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    switch (request.task) {
    case Task::Texture:
        return texture(request, regions, reason);
    case Task::Font:
        return font(regions, reason);
    case Task::Sound:
        return sound(request, regions, reason);
    case Task::OpenTrack:
        return openTrack(regions, reason);
    case Task::TrackChunk:
        return trackChunk(request, reason);
    case Task::SeekTrack:
        if (track)
            track->seek(request.frame);
        return Answer();
#ifdef KORVANDI_TEST_REQUESTS
    case Task::Crash:
    case Task::Hang:
    case Task::OpenFile:
    case Task::MakeSocket:
    case Task::RunProgram:
        misbehave(request.task);
#endif
    default:
        return refusal("the decoder knows no such request", reason);
    }
}

Answer DecoderService::texture(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasRegions(regions))
        return refusal("no memory for the image", reason);
#ifdef KORVANDI_TEST_REQUESTS
    const std::string_view file(reinterpret_cast<const char*>(regions[0].data()), regions[0].size());
    if (file == "overstate") {
        // An image one pixel wider than the most the game decodes.
        Answer answer;
        answer.width = resource::mostImageBytes / resource::imageBytesPerPixel + 1;
        answer.height = 1;
        return answer;
    }
    if (file == "understate" || file == "unasked") {
        // An image larger than the room it asked for, or one it asked for
        // no room for: what the game would charge the store wrongly.
        SharedPixelRoom room(request, regions[1], ask);
        if (file == "understate" && room.take(1, 1) == nullptr)
            return refusal(resource::noPixelRoom, reason);
        Answer answer;
        answer.width = 2;
        answer.height = 1;
        return answer;
    }
    if (file == "hang once granted") {
        // Asks for a pixel's room, and never answers once it has it: a
        // file refused at its ask is answered at once.
        SharedPixelRoom room(request, regions[1], ask);
        if (room.take(1, 1) != nullptr)
            misbehave(Task::Hang);
        return refusal(resource::noPixelRoom, reason);
    }
#endif
    SharedPixelRoom room(request, regions[1], ask);
    const resource::DecodedImage image = resource::decodeImage(fileOf(regions), &room);
    if (!image.refusal.empty())
        return refusal(image.refusal, reason);
    Answer answer;
    answer.width = image.width;
    answer.height = image.height;
    return answer;
}

Answer DecoderService::font(std::vector<SharedRegion>& regions, std::string& reason)
{
    if (regions.empty() || regions[0].empty())
        return refusal("no memory for the font", reason);
    const resource::FontVerdict verdict = resource::checkFont(fileOf(regions));
    if (!verdict.refusal.empty())
        return refusal(verdict.refusal, reason);
    Answer answer;
    answer.fontBytes = verdict.freetypeBytes;
    return answer;
}

Answer DecoderService::sound(const Request& request, std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasRegions(regions))
        return refusal("no memory for the sound", reason);
    SharedSampleRoom room(request, regions[1], ask);
    const resource::DecodedSound sound = resource::decodeSound(std::make_unique<MappedSoundBytes>(regions[0]), &room);
    if (!sound.refusal.empty())
        return refusal(sound.refusal, reason);
    Answer answer;
    answer.width = sound.channelCount;
    answer.height = sound.sampleRate;
    answer.frames = sound.frames;
    return answer;
}

Answer DecoderService::openTrack(std::vector<SharedRegion>& regions, std::string& reason)
{
    if (!hasRegions(regions))
        return refusal("no memory for the track", reason);
    trackFile = std::move(regions[0]);
    trackRoom = std::move(regions[1]);
    track = resource::openSound(std::make_unique<MappedSoundBytes>(trackFile));
    if (!track->refusal().empty()) {
        const Answer refused = refusal(track->refusal(), reason);
        track.reset();
        return refused;
    }
    Answer answer;
    answer.width = track->channelCount();
    answer.height = track->sampleRate();
    return answer;
}

Answer DecoderService::trackChunk(const Request& request, std::string& reason)
{
    if (!track)
        return refusal("no track is open", reason);
    const std::size_t most = trackRoom.size() / sizeof(std::int16_t) / track->channelCount();
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(request.frame, most));
    Answer answer;
    answer.width = track->channelCount();
    answer.height = track->sampleRate();
    answer.frames = track->read(reinterpret_cast<std::int16_t*>(trackRoom.data()), wanted);
    return answer;
}
