// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "game/OpenedFile.h"
#include "game/WorkerProcess.h"
#include "shared/DecoderProtocol.h"
#include "shared/SharedRegion.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One decoder worker as the game uses it: started when first needed, told
// one request at a time, and killed and started again after a file it was
// late on, stopped on, or answered what cannot be true.
class DecoderClient {
public:
    explicit DecoderClient(std::filesystem::path program);

    // Grants the room a worker asks for, as its checked ask describes it: a
    // token that holds the grant for as long as it lives, or none where
    // none is granted.
    using Reserve = std::function<std::shared_ptr<void>(const decoding::Answer& asking)>;

    struct Result {
        // Why the file gives nothing, in one line, or the empty string.
        std::string refusal;
        // The worker was killed at the deadline.
        bool late = false;
        decoding::Answer answer;
        // What the worker made of the file: pixels or samples, as its
        // answer says, which the game has checked.
        SharedRegion room;
        // The grant of the room, given back with the result.
        std::shared_ptr<void> grant;
    };

    // A request with the file, handed over as the game opened it, and a
    // room of what the task needs at most. `late` is the reason for a file
    // not done by the deadline. With `reserve`, a worker asks for its room
    // before it fills it.
    Result run(decoding::Request request, const OpenedFile& file, std::chrono::milliseconds deadline,
               const std::string& late, const Reserve& reserve = {});
    // A request on what the worker holds already: the track's chunks.
    Result ask(const decoding::Request& request, std::chrono::milliseconds deadline, const std::string& late);

    // Starts a worker, if none runs, without waiting for it: it gets ready
    // meanwhile.
    void start();
    // Kills the worker, if one runs.
    void stop();
    // Kills the worker from another thread: what this one waits for ends.
    void interrupt();

private:
    // Starts a worker if none runs, and waits for it to say it is confined:
    // why it cannot serve, or the empty string.
    std::string ready();
    Result exchange(const decoding::Request& request, const std::vector<SharedRegion::Handle>& handed,
                    SharedRegion room, std::chrono::milliseconds deadline, const std::string& late,
                    const Reserve& reserve);

    std::filesystem::path program;
    // Replaced only by the thread that uses the client, under the lock,
    // which interrupt() takes too.
    std::mutex guard;
    std::unique_ptr<WorkerProcess> worker;
    // The worker has said it is confined.
    bool confined = false;
};
