// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder worker as the game uses it: what its answers may say, and
// what becomes of a worker that crashes, hangs, lies or tries what its
// confinement forbids. The tests' own build of the worker answers the
// requests that misbehave.

#include "AssetManager.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/DecoderClient.h"
#include "game/DecoderPool.h"
#include "game/ResourceFile.h"
#include "shared/DecoderProtocol.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#ifdef __linux__
#include <sys/wait.h>

#include <cerrno>
#endif
#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>

#include <thread>
#endif

namespace fs = std::filesystem;

using decoding::Answer;
using decoding::Request;
using decoding::Task;

namespace {

struct AnswerCase {
    const char* name;
    Task task;
    Answer answer;
    // The fault, or empty where the answer may be true.
    std::string fault;
};

Answer image(unsigned width, unsigned height)
{
    Answer answer;
    answer.width = width;
    answer.height = height;
    return answer;
}

Answer sound(unsigned channels, unsigned rate, std::uint64_t frames)
{
    Answer answer;
    answer.width = channels;
    answer.height = rate;
    answer.frames = frames;
    return answer;
}

Answer refusal(std::uint32_t reasonBytes)
{
    Answer answer;
    answer.refused = 1;
    answer.reasonBytes = reasonBytes;
    return answer;
}

class AnswerChecked : public ::testing::TestWithParam<AnswerCase> {};

// Each size the worker tells is held against the limits and the room the
// game gave it, before a byte of the result is read.
TEST_P(AnswerChecked, AgainstTheLimitsAndTheRoom)
{
    Request request;
    request.task = GetParam().task;
    request.fileBytes = 1 << 20;
    request.roomBytes = decoding::roomFor(request.task);
    // A chunk of at most a second at 48 kHz.
    request.frame = 48000;
    EXPECT_EQ(decoding::answerFault(request, GetParam().answer), GetParam().fault);
}

const std::uint64_t effectFrames = resource::mostSoundEffectBytes / 4;

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerChecked,
    ::testing::Values(
        AnswerCase{"ImageAtTheLargest", Task::Texture, image(4096, 4096), ""},
        AnswerCase{"ImageARowBeyondTheLargest", Task::Texture, image(4096, 4097),
                   "an image of 4096 x 4097 pixels, beyond the limits"},
        AnswerCase{"ImageOfNoPixels", Task::Texture, image(0, 7), "an image of 0 x 7 pixels"},
        AnswerCase{"RefusalWithItsReason", Task::Texture, refusal(12), ""},
        AnswerCase{"RefusalWithoutAReason", Task::Font, refusal(0), "a reason of 0 bytes"},
        AnswerCase{"RefusalOfTheLongestReason", Task::Font, refusal(resource::mostReasonBytes), ""},
        AnswerCase{"RefusalPastTheLongestReason", Task::Font, refusal(resource::mostReasonBytes + 1),
                   "a reason of 513 bytes"},
        AnswerCase{"NeitherDoneNorRefused", Task::Font,
                   [] {
                       Answer answer;
                       answer.refused = 2;
                       return answer;
                   }(),
                   "an answer neither done nor refused"},
        AnswerCase{"ReasonForAFileItLoaded", Task::Font,
                   [] {
                       Answer answer;
                       answer.reasonBytes = 3;
                       return answer;
                   }(),
                   "a reason for a file it did not refuse"},
        AnswerCase{"EffectAtItsLongest", Task::Sound, sound(2, 48000, effectFrames), ""},
        AnswerCase{"EffectPastTheRoom", Task::Sound, sound(2, 48000, effectFrames + 1),
                   "a sound of " + std::to_string(effectFrames + 1) + " frames, beyond the room it was given"},
        AnswerCase{"SoundOfThreeChannels", Task::Sound, sound(3, 48000, 10), "a sound of 3 channels at 48000 Hz"},
        AnswerCase{"ChunkAsAskedFor", Task::TrackChunk, sound(2, 48000, 48000), ""},
        AnswerCase{"ChunkLongerThanAskedFor", Task::TrackChunk, sound(2, 48000, 48001),
                   "a chunk of 48001 frames where 48000 were asked for"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of `bytes`, opened as the game opens one to hand it over.
class HandedFile {
public:
    explicit HandedFile(const std::string& bytes)
        : written((writeBytes(dir.path() / "file", std::vector<unsigned char>(bytes.begin(), bytes.end())),
                   dir.path() / "file")),
          file(written)
    {
    }
    const OpenedFile& opened() const { return file; }

private:
    TempDir dir;
    std::filesystem::path written;
    OpenedFile file;
};

// A request of the tests' own, to the tests' own worker.
DecoderClient::Result misbehaving(DecoderClient& client, Task task, std::chrono::milliseconds deadline)
{
    Request request;
    request.task = task;
    return client.run(request, HandedFile("korv").opened(), deadline, "late");
}

#ifdef _WIN32
// Processes of the tests' worker, and of whatever it started of itself,
// that still run. The pool's workers may run on between the tests of one
// program, which Windows runs in one process, as in a game before its
// first frame.
std::size_t workersRunning()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::size_t running = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        running += std::wstring(entry.szExeFile) == L"korvandi-decoder-probe.exe" ? 1 : 0;
    CloseHandle(snapshot);
    return running;
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

// Every worker of ours has been waited for: none is left running, and none
// is left a zombie.
void expectNoWorkerLeft()
{
    // The store's workers of the tests before are not this test's.
    DecoderPool::shared().close();
#ifdef __linux__
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
#endif
#ifdef _WIN32
    // What a killed job held may take a moment to go.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (workersRunning() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(workersRunning(), 0u);
#endif
}

TEST(DecoderWorker, ThatCrashesCostsItsFileOneLineAndIsReplaced)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE);
        const DecoderClient::Result crashed = misbehaving(client, Task::Crash, std::chrono::seconds(5));
#ifdef _WIN32
        // The job lets an unhandled exception end the worker with its code.
        EXPECT_EQ(crashed.refusal, "the decoder stopped on it (exception 0xc0000005)");
#else
        EXPECT_EQ(crashed.refusal.rfind("the decoder stopped on it (signal ", 0), 0u) << crashed.refusal;
#endif
        // The next file goes to a new worker.
        EXPECT_EQ(misbehaving(client, Task::Font, std::chrono::seconds(5)).refusal, "not a font FreeType can open");
    }
    expectNoWorkerLeft();
}

TEST(DecoderWorker, ThatNeverAnswersIsKilledAtTheDeadline)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(misbehaving(client, Task::Hang, std::chrono::milliseconds(200)).refusal, "late");
        // Not a measure of speed: the wait ends at the deadline, on a busy
        // machine somewhat after it, but never waits for the worker.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(misbehaving(client, Task::Font, std::chrono::seconds(5)).refusal, "not a font FreeType can open");
    }
    expectNoWorkerLeft();
}

// The store is charged what a worker asks room for: a result larger than
// its ask, or one it did not ask for, is a lie.
TEST(DecoderWorker, WhoseResultIsNotTheRoomItAskedForIsKilled)
{
    DecoderClient client(KORVANDI_DECODER_PROBE);
    const DecoderClient::Reserve grant = [](const decoding::Answer&) { return std::make_shared<int>(0); };
    for (const auto& [file, fault] :
         {std::pair<std::string, std::string>{"understate", "a result larger than the room it asked for"},
          {"unasked", "a result it did not ask room for"}}) {
        Request request;
        request.task = Task::Texture;
        EXPECT_EQ(client.run(request, HandedFile(file).opened(), std::chrono::seconds(5), "late", grant).refusal,
                  "the decoder's answer does not add up (" + fault + ")");
    }
}

TEST(DecoderWorker, WhoseAnswerDoesNotAddUpIsKilled)
{
    DecoderClient client(KORVANDI_DECODER_PROBE);
    Request request;
    request.task = Task::Texture;
    EXPECT_EQ(client.run(request, HandedFile("overstate").opened(), std::chrono::seconds(5), "late").refusal,
              "the decoder's answer does not add up (an image of 16777217 x 1 pixels, beyond the limits)");
}

#ifdef __linux__
class ForbiddenCall : public ::testing::TestWithParam<Task> {};

// Its seccomp filter kills the worker on the spot.
TEST_P(ForbiddenCall, KillsTheWorker)
{
    DecoderClient client(KORVANDI_DECODER_PROBE);
    EXPECT_EQ(misbehaving(client, GetParam(), std::chrono::seconds(5)).refusal,
              "the decoder stopped on it (signal 31)");
}

INSTANTIATE_TEST_SUITE_P(Calls, ForbiddenCall, ::testing::Values(Task::OpenFile, Task::MakeSocket, Task::RunProgram),
                         [](const auto& info) {
                             return info.param == Task::OpenFile     ? "OpeningAFile"
                                    : info.param == Task::MakeSocket ? "MakingASocket"
                                                                     : "RunningAProgram";
                         });
#endif

#ifdef _WIN32
// Its job admits one process, the worker itself: Windows refuses it the
// program, and the tests' worker ends with SIGSYS's number. Wine 8 keeps no
// such count and starts the program, but in the worker's job, which is
// killed with the worker at its deadline. Windows has no filter for files
// and sockets (see the probe).
TEST(DecoderWorker, LeavesNoProgramRunning)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE);
        const std::string said = misbehaving(client, Task::RunProgram, std::chrono::seconds(2)).refusal;
        EXPECT_EQ(said, underWine() ? "late" : "the decoder stopped on it (exit code 31)");
    }
    expectNoWorkerLeft();
}
#endif

// A font whose charstrings never end, and a sound whose header libsndfile
// reads for ever, through the store: the line names the deadline, and
// nothing of ours runs on once the pool is closed.
TEST(DecoderWorker, FilesThatNeverFinishAreSkippedAtTheirDeadline)
{
    TempDir dir;
    fs::copy_file(testFont("endless-subrs.otf"), dir.path() / "endless.otf");
    // A WAVE LIST chunk whose one sub-chunk's size wraps libsndfile's
    // count back to where it stood.
    writeFile(dir.path() / "endless.wav", std::string("RIFF\x24\0\0\0WAVE", 12) + std::string("LIST\x10\0\0\0", 8) +
                                              std::string("abcd\xf7\xff\xff\xff", 8) + std::string(8, '\0'));
    ::testing::internal::CaptureStderr();
    AssetManager::addFonts(dir.path() / "endless.otf");
    AssetManager::addSounds(dir.path() / "endless.wav");
    DecoderPool::shared().close();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "korvandi: skipping " + (dir.path() / "endless.otf").generic_string() + ": " +
                        decoding::lateReason(Task::Font) + "\nkorvandi: skipping " +
                        (dir.path() / "endless.wav").generic_string() + ": " + decoding::lateReason(Task::Sound) +
                        "\n");
    expectNoWorkerLeft();
    AssetManager::fonts.erase("endless");
    AssetManager::sounds.erase("endless");
}

} // namespace
