// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shared/DecoderChannel.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

// Carries the decoder channel over a socket, with descriptors travelling as SCM_RIGHTS control
// data beside the message's bytes. sendOn packs the handles into a control buffer, while receive
// takes one message from gameEnd and has descriptorsIn pull the descriptors out of it. send
// answers on that same gameEnd, with bytes alone. Each system call is repeated only while a signal
// interrupts it, and a send that takes fewer bytes than asked counts as failed.
bool DecoderChannel::sendOn(int channel, const void* bytes, std::size_t count, const int* handles,
                            std::size_t handleCount)
{
    iovec part{const_cast<void*>(bytes), count};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostRegions)] = {};
    if (handleCount > 0) {
        if (handleCount > mostRegions)
            return false;
        message.msg_control = control;
        // The length has to stand before CMSG_FIRSTHDR, which gives null for a buffer too short
        // for a header. It counts the padding after the data, which cmsg_len below leaves out.
        message.msg_controllen = CMSG_SPACE(sizeof(int) * handleCount);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * handleCount);
        std::memcpy(CMSG_DATA(header), handles, sizeof(int) * handleCount);
    }
    ssize_t sent;
    do {
        sent = sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(count);
}

bool DecoderChannel::receive(void* into, std::size_t count, std::size_t& received,
                             std::vector<SharedRegion::Handle>& handles)
{
    iovec part{into, count};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * mostRegions)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got;
    do {
        // Marks the descriptors close-on-exec as they arrive, leaving no moment in which another
        // thread's exec could pass them on.
        got = recvmsg(gameEnd, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // Zero bytes is a failure too, as is a message cut to fit `into` or the control buffer;
    // `received` and `handles` then keep their old values.
    if (got <= 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0)
        return false;
    received = static_cast<std::size_t>(got);
    handles = descriptorsIn(message);
    return true;
}

std::vector<int> DecoderChannel::descriptorsIn(msghdr& message)
{
    std::vector<int> handles;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // CMSG_LEN(0) is the header with its padding, so what remains is descriptors: two of them
        // make 8 bytes, and 8 / 4 = 2.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int handle;
            // Copied out byte by byte, as CMSG_DATA need not be aligned for an int.
            std::memcpy(&handle, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            handles.push_back(handle);
        }
    }
    return handles;
}

bool DecoderChannel::send(const void* bytes, std::size_t count)
{
    // send() carries no descriptors: the worker's filter allows it, and not
    // sendmsg.
    ssize_t sent;
    do {
        sent = ::send(gameEnd, bytes, count, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(count);
}
