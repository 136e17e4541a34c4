// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "game/AnswerCheck.h"
#include "game/WorkerProcess.h"
#include "shared/DecoderProtocol.h"
#include "shared/SharedRegion.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Decoder workers as the game uses them: one worker a file, which ends
// with its result, so that a file that takes its worker over decides
// nothing about the next; only the track's worker lives on, holding the
// track open, until the track ends. A worker that is late, stops, or says
// what does not add up is killed. A client that keeps a spare starts the
// next file's worker while this one decodes.
class DecoderClient {
public:
    enum class Spare { None, Kept };
    explicit DecoderClient(std::filesystem::path program, Spare spare = Spare::None);
    ~DecoderClient();
    DecoderClient(const DecoderClient&) = delete;
    DecoderClient& operator=(const DecoderClient&) = delete;

    // Grants the room a worker asks for, `bytes` of it: a token that holds
    // the grant for as long as it lives, or none where none is granted.
    using Reserve = std::function<std::shared_ptr<void>(std::uint64_t bytes)>;

    struct Result {
        // Why the file gives nothing, in one line, or the empty string.
        std::string refusal;
        // The worker was killed at the deadline.
        bool late = false;
        decoding::Answer answer;
        // What the worker made of the file: pixels or samples, as its
        // answer says, which the game has checked; the track's chunks.
        SharedRegion room;
        // The grant of the room, given back with the result.
        std::shared_ptr<void> grant;
    };

    // A request with the file's bytes. The deadline counts from the
    // request, less the game's own wait for a grant; `late` is the reason
    // for a file not done by then. Without `reserve`, what a worker asks
    // for within the limits is granted.
    Result run(decoding::Request request, const std::vector<unsigned char>& file, std::chrono::milliseconds deadline,
               const std::string& late, const Reserve& reserve = {});
    // A request on what the track's worker holds already: its chunks.
    Result ask(decoding::Request request, std::chrono::milliseconds deadline, const std::string& late);

    // Starts the next file's worker, if none waits, without waiting for
    // it: it gets ready meanwhile.
    void start();
    // Kills the workers, if any run.
    void stop();
    // Kills the workers from another thread: what this one waits for ends.
    void interrupt();

private:
    struct Worker {
        explicit Worker(const std::filesystem::path& program) : process(program) {}
        WorkerProcess process;
        AnswerCheck check;
    };

    // The worker for the next file: the spare, or one started now.
    void takeWorker();
    // Waits for the worker's first message: why it cannot serve, or the
    // empty string.
    std::string ready();
    Result exchange(decoding::Request request, std::vector<SharedRegion> regions, std::chrono::milliseconds deadline,
                    const std::string& late, const Reserve& reserve);
    // Ends the busy worker, with how it ended.
    std::string stopBusy();
    Result fault(const std::string& what);

    std::filesystem::path program;
    Spare spare;
    std::uint32_t serial = 0;
    // Replaced only by the thread that uses the client, under the lock,
    // which interrupt() takes too.
    std::mutex guard;
    std::unique_ptr<Worker> busy;
    std::unique_ptr<Worker> waiting;
};
