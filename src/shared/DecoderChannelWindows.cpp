// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/DecoderChannel.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Frames the channel's messages over two one-way pipes, requests coming in on one and answers
// going out on the other. The first call of channel() takes both pipes from the process's standard
// streams and keeps them until it ends. sendOn lays out a Frame with two counts, then the bytes,
// then the handle values, and receive reads them back in that order through readAll. send is
// sendOn on the answers' pipe with no handles.
struct Ends {
    HANDLE requests = nullptr;
    HANDLE answers = nullptr;
};

HANDLE duplicateOf(HANDLE handle)
{
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

// The game's pipes stand as the worker's standard input and output. The
// channel takes them over, and the C runtime's streams lead to NUL from
// then on, so that nothing a library prints can be read as an answer.
Ends takeStandardStreams()
{
    // The copies come before the _dup2 calls, which close what descriptors 0 and 1 held until
    // then; the channel's own handles keep the pipes open past that.
    const Ends ends{duplicateOf(GetStdHandle(STD_INPUT_HANDLE)), duplicateOf(GetStdHandle(STD_OUTPUT_HANDLE))};
    const int nowhere = _open("NUL", _O_RDWR | _O_BINARY);
    if (nowhere >= 0) {
        _dup2(nowhere, 0);
        _dup2(nowhere, 1);
        _close(nowhere);
    }
    return ends;
}

const Ends& channel()
{
    // Set up once, by whichever of receive and send is called first, even if threads race to it;
    // later calls get the same handles.
    static const Ends ends = takeStandardStreams();
    return ends;
}

bool readAll(HANDLE pipe, void* into, std::size_t count)
{
    auto* at = static_cast<unsigned char*>(into);
    // A pipe may hand over less than was asked for, so reading goes on until the count is met. A
    // count of 0 succeeds without touching the pipe, which receive relies on for a message with no
    // bytes or no handles.
    while (count > 0) {
        DWORD got = 0;
        // ReadFile counts in 32 bits: a cap of 1 GiB a turn keeps the cast from cutting a larger
        // count short.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!ReadFile(pipe, at, wanted, &got, nullptr) || got == 0)
            return false;
        at += got;
        count -= got;
    }
    return true;
}

} // namespace

bool DecoderChannel::sendOn(void* pipe, const void* bytes, std::size_t count, const std::uint64_t* handles,
                            std::size_t handleCount)
{
    // Both counts must fit the Frame's 32-bit fields, and receive takes no more than mostRegions
    // handles.
    if (count > UINT32_MAX || handleCount > mostRegions)
        return false;
    const Frame frame{static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(handleCount)};
    // One write for the whole message, which is at most a few hundred bytes.
    std::vector<unsigned char> message(sizeof frame + count + handleCount * sizeof *handles);
    std::memcpy(message.data(), &frame, sizeof frame);
    if (count > 0)
        std::memcpy(message.data() + sizeof frame, bytes, count);
    if (handleCount > 0)
        std::memcpy(message.data() + sizeof frame + count, handles, handleCount * sizeof *handles);
    std::size_t written = 0;
    while (written < message.size()) {
        DWORD put = 0;
        if (!WriteFile(pipe, message.data() + written, static_cast<DWORD>(message.size() - written), &put, nullptr))
            return false;
        written += put;
    }
    return true;
}

bool DecoderChannel::receive(void* into, std::size_t count, std::size_t& received,
                             std::vector<SharedRegion::Handle>& handles)
{
    const HANDLE requests = channel().requests;
    Frame frame;
    // The counts are checked before anything is read by them: more bytes than `count` would run
    // past `into`, more handles past `values`. After a refusal here the rest of the message is
    // still in the pipe, so the next read would not start at a Frame.
    if (!readAll(requests, &frame, sizeof frame) || frame.bytes > count || frame.handles > mostRegions)
        return false;
    std::uint64_t values[mostRegions] = {};
    if (!readAll(requests, into, frame.bytes) || !readAll(requests, values, frame.handles * sizeof *values))
        return false;
    received = frame.bytes;
    handles.clear();
    for (std::uint32_t i = 0; i < frame.handles; ++i)
        handles.push_back(reinterpret_cast<SharedRegion::Handle>(static_cast<std::uintptr_t>(values[i])));
    return true;
}

bool DecoderChannel::send(const void* bytes, std::size_t count)
{
    return sendOn(channel().answers, bytes, count, nullptr, 0);
}
