// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder worker as the game uses it: what its messages may say, and
// what becomes of a worker that crashes, hangs, lies or tries what its
// confinement forbids. The tests' own build of the worker plays one that
// a file has taken over.

#include "AssetManager.h"
#include "PngFiles.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "game/AnswerCheck.h"
#include "game/DecoderClient.h"
#include "game/DecoderPool.h"
#include "game/MusicStream.h"
#include "game/ResourceFile.h"
#include "game/WorkerProcess.h"
#include "shared/DecoderProtocol.h"
#include "shared/ResourceLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#ifdef __linux__
#include "ProcessUsage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#endif
#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#endif

namespace fs = std::filesystem;

using decoding::Answer;
using decoding::Request;
using decoding::Task;

namespace {

using decoding::Says;
using Stage = AnswerCheck::Stage;

Answer says(Says what, std::uint32_t serial = 1)
{
    Answer answer;
    answer.says = what;
    answer.serial = serial;
    return answer;
}

Answer image(Says what, unsigned width, unsigned height)
{
    Answer answer = says(what);
    answer.width = width;
    answer.height = height;
    return answer;
}

Answer sound(Says what, unsigned channels, unsigned rate, std::uint64_t frames)
{
    Answer answer = says(what);
    answer.channels = channels;
    answer.sampleRate = rate;
    answer.frames = frames;
    return answer;
}

Answer glyphTable(std::uint64_t bytes)
{
    Answer answer = says(Says::Done);
    answer.tableBytes = bytes;
    return answer;
}

Answer refusal(std::uint32_t reasonBytes)
{
    Answer answer = says(Says::Refused);
    answer.reasonBytes = reasonBytes;
    return answer;
}

// One message as it comes off the channel: the answer, then `extra` bytes.
std::vector<unsigned char> message(const Answer& answer, std::size_t extra = 0)
{
    std::vector<unsigned char> bytes(sizeof answer + extra, 'r');
    std::memcpy(bytes.data(), &answer, sizeof answer);
    return bytes;
}

struct Conversation {
    const char* name;
    Task task;
    // What the worker says, in turn; each ask is granted the room it asks
    // for, or none where grant is false.
    std::vector<std::vector<unsigned char>> said;
    bool grant;
    // The fault of the last message, or empty where it may be true.
    std::string fault;
};

class AnswerChecked : public ::testing::TestWithParam<Conversation> {};

// Each message is held against where the conversation stands, and each
// size against the limits and the room the game gave, before a byte of
// the result is read.
TEST_P(AnswerChecked, AgainstTheTableAndTheLimits)
{
    AnswerCheck check;
    ASSERT_EQ(check.check(message(says(Says::Ready, 0)).data(), sizeof(Answer)).fault, "");
    Request request;
    request.task = GetParam().task;
    request.serial = 1;
    request.fileBytes = 1 << 20;
    request.roomBytes = decoding::roomWithRequest(request.task);
    request.frames = 48000;
    if (request.task == Task::TrackChunk) {
        Request open = request;
        open.task = Task::OpenTrack;
        check.sent(open);
        ASSERT_EQ(check.check(message(sound(Says::Done, 2, 48000, 0)).data(), sizeof(Answer)).fault, "");
    }
    check.sent(request);
    std::string fault;
    for (const std::vector<unsigned char>& bytes : GetParam().said) {
        const AnswerCheck::Checked checked = check.check(bytes.data(), bytes.size());
        fault = checked.fault;
        if (!fault.empty())
            break;
        if (checked.answer.says == Says::AsksForRoom)
            check.granted(GetParam().grant ? check.bytesOf(checked.answer) : 0);
    }
    EXPECT_EQ(fault, GetParam().fault);
}

const std::uint64_t effectFrames = resource::mostSoundEffectBytes / 4;
const unsigned widest = static_cast<unsigned>(resource::mostImageSide);

INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerChecked,
    ::testing::Values(
        Conversation{"ImageAtTheLargest",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 4096, 4096)), message(image(Says::Done, 4096, 4096))},
                     true,
                     ""},
        Conversation{"ImageARowBeyondTheLargest",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 4096, 4097))},
                     true,
                     "an image of 4096 x 4097 pixels, beyond the limits"},
        Conversation{"ImageOneRowAtTheWidest",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, widest, 1)), message(image(Says::Done, widest, 1))},
                     true,
                     ""},
        Conversation{"ImageOnePixelPastTheWidest",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, widest + 1, 1))},
                     true,
                     "an image of 16777217 x 1 pixels, beyond the limits"},
        // 2^31 x 2^31 x 4 is 2^64: a product taken first would wrap to 0.
        Conversation{"ImageWhoseBytesWrap",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 1u << 31, 1u << 31))},
                     true,
                     "an image of 2147483648 x 2147483648 pixels, beyond the limits"},
        Conversation{"ImageOfNoPixels",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 0, 7))},
                     true,
                     "an image of 0 x 7 pixels, beyond the limits"},
        Conversation{"ImageDoneWithoutAsking",
                     Task::Texture,
                     {message(image(Says::Done, 1, 1))},
                     true,
                     "a message (4) that may not come now"},
        Conversation{"ImageLargerThanGranted",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 1, 1)), message(image(Says::Done, 4096, 4096))},
                     true,
                     "an image of 4096 x 4096 pixels where 1 x 1 were granted"},
        Conversation{"ImageDoneThoughRefusedTheRoom",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 1, 1)), message(image(Says::Done, 1, 1))},
                     false,
                     "a message (4) that may not come after the room was refused"},
        Conversation{"SecondAsk",
                     Task::Texture,
                     {message(image(Says::AsksForRoom, 1, 1)), message(image(Says::AsksForRoom, 1, 1))},
                     true,
                     "a message (3) that may not come now"},
        Conversation{"SecondAnswer",
                     Task::Font,
                     {message(says(Says::Done)), message(says(Says::Done))},
                     true,
                     "a message (4) that may not come after the answer"},
        Conversation{"AnswerToAnotherRequest",
                     Task::Font,
                     {message(says(Says::Done, 2))},
                     true,
                     "an answer to request 2 where 1 was asked"},
        Conversation{
            "AnotherHello", Task::Font, {message(says(Says::Ready))}, true, "a message (1) that may not come now"},
        Conversation{"NoKindAtAll",
                     Task::Font,
                     {message(says(static_cast<Says>(9)))},
                     true,
                     "a message (9) that may not come now"},
        Conversation{"ShorterThanAnAnswer",
                     Task::Font,
                     {std::vector<unsigned char>(sizeof(Answer) - 1)},
                     true,
                     "a message of " + std::to_string(sizeof(Answer) - 1) + " bytes"},
        Conversation{"RefusalWithItsReason", Task::Texture, {message(refusal(12), 12)}, true, ""},
        Conversation{"RefusalWithoutAReason", Task::Font, {message(refusal(0))}, true, "a reason of 0 bytes"},
        Conversation{"RefusalOfTheLongestReason",
                     Task::Font,
                     {message(refusal(resource::mostReasonBytes), resource::mostReasonBytes)},
                     true,
                     ""},
        Conversation{"RefusalPastTheLongestReason",
                     Task::Font,
                     {message(refusal(resource::mostReasonBytes + 1), resource::mostReasonBytes + 1)},
                     true,
                     "a message of " + std::to_string(sizeof(Answer) + resource::mostReasonBytes + 1) + " bytes"},
        Conversation{"RefusalShorterThanItsReason",
                     Task::Font,
                     {message(refusal(40), 39)},
                     true,
                     "a reason of other than its 40 bytes"},
        Conversation{"ReasonForAFileItLoaded",
                     Task::Font,
                     {message(says(Says::Done), 3)},
                     true,
                     "a reason with what is no refusal"},
        Conversation{
            "GlyphTableFillingItsRoom", Task::Font, {message(glyphTable(resource::mostGlyphTableBytes))}, true, ""},
        Conversation{"GlyphTableBeyondItsRoom",
                     Task::Font,
                     {message(glyphTable(resource::mostGlyphTableBytes + 1))},
                     true,
                     "a glyph table of " + std::to_string(resource::mostGlyphTableBytes + 1) +
                         " bytes, beyond the room it was given"},
        Conversation{"EffectAtItsLongest",
                     Task::Sound,
                     {message(sound(Says::AsksForRoom, 2, 48000, effectFrames)),
                      message(sound(Says::Done, 2, 48000, effectFrames))},
                     true,
                     ""},
        Conversation{"EffectPastItsLongest",
                     Task::Sound,
                     {message(sound(Says::AsksForRoom, 2, 48000, effectFrames + 1))},
                     true,
                     "a sound of " + std::to_string(effectFrames + 1) +
                         " frames of 2 channels at 48000 Hz, beyond the limits"},
        Conversation{"SoundOfThreeChannels",
                     Task::Sound,
                     {message(sound(Says::AsksForRoom, 3, 48000, 10))},
                     true,
                     "a sound of 10 frames of 3 channels at 48000 Hz, beyond the limits"},
        Conversation{"SoundLongerThanAsked",
                     Task::Sound,
                     {message(sound(Says::AsksForRoom, 2, 48000, 10)), message(sound(Says::Done, 2, 48000, 11))},
                     true,
                     "a sound of 11 frames of 2 channels at 48000 Hz where 10 frames of 2 channels at 48000 Hz were "
                     "granted"},
        Conversation{"ChunkAsAskedFor", Task::TrackChunk, {message(sound(Says::Done, 2, 48000, 48000))}, true, ""},
        Conversation{"ChunkLongerThanAskedFor",
                     Task::TrackChunk,
                     {message(sound(Says::Done, 2, 48000, 48001))},
                     true,
                     "a chunk of 48001 frames of 2 channels at 48000 Hz where at most 48000 frames of 2 channels "
                     "were asked for"},
        Conversation{"ChunkOfAnotherFormat",
                     Task::TrackChunk,
                     {message(sound(Says::Done, 1, 48000, 100))},
                     true,
                     "a chunk of 100 frames of 1 channels at 48000 Hz where at most 48000 frames of 2 channels "
                     "were asked for"}),
    [](const auto& info) { return std::string(info.param.name); });

// The one place a size in pixels becomes bytes holds each side first.
TEST(ImageBytes, HoldsEachSideBeforeTheProduct)
{
    EXPECT_EQ(resource::imageBytes(4096, 4096), std::optional<std::uint64_t>(64u << 20));
    EXPECT_EQ(resource::imageBytes(resource::mostImageSide, 1), std::optional<std::uint64_t>(64u << 20));
    EXPECT_EQ(resource::imageBytes(resource::mostImageSide + 1, 1), std::nullopt);
    EXPECT_EQ(resource::imageBytes(1u << 31, 1u << 31), std::nullopt);
    EXPECT_EQ(resource::imageBytes(resource::mostImageSide, resource::mostImageSide),
              std::optional<std::uint64_t>(resource::mostImageSide * resource::mostImageSide * 4));
}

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

// A texture request of a file of these bytes: "probe WORD" makes the tests'
// worker play a worker that file has taken over.
DecoderClient::Result texture(DecoderClient& client, const std::string& bytes,
                              std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    Request request;
    request.task = Task::Texture;
    return client.run(request, HandedFile(bytes).opened(), deadline, "late");
}

std::string greyPng()
{
    const std::vector<unsigned char> png = storedGreyPng(2, 2);
    return std::string(png.begin(), png.end());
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

struct Hostile {
    const char* name;
    // What the worker is told to do.
    std::string what;
    // The line for its file: any of these; the empty string where the file
    // may load as it claims.
    std::vector<std::string> said;
};

std::string notAddingUp(const std::string& fault)
{
    return "the decoder's answer does not add up (" + fault + ")";
}

class HostileWorker : public ::testing::TestWithParam<Hostile> {};

// A worker a file has taken over knows the protocol and bends it. Each way
// costs that file its one line at most, the next file goes to a fresh
// worker and decodes as ever, and nothing of the worker is left.
TEST_P(HostileWorker, CostsItsFileAndNothingMore)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE, DecoderClient::Spare::Kept);
        const std::vector<std::string>& said = GetParam().said;
        const std::string refusal = texture(client, "probe " + GetParam().what, std::chrono::seconds(2)).refusal;
        EXPECT_NE(std::find(said.begin(), said.end(), refusal), said.end()) << refusal;
        const DecoderClient::Result next = texture(client, greyPng());
        EXPECT_EQ(next.refusal, "");
        EXPECT_EQ(next.answer.width, 2u);
    }
    expectNoWorkerLeft();
}

const char* const stoppedOnIt =
#ifdef _WIN32
    // The job lets an unhandled exception end the worker with its code.
    "the decoder stopped on it (exception 0xc0000005)";
#else
    "the decoder stopped on it (signal 11)";
#endif

#ifndef _WIN32
const char* const sigsys = "the decoder stopped on it (signal 31)";
#endif

// The sanitizer build's report of the crash makes a call its filter
// forbids.
const std::vector<std::string> crashed = {stoppedOnIt,
#ifdef KORVANDI_SANITIZE
                                          "the decoder stopped on it (signal 31)"
#endif
};

const Hostile hostileWays[] = {
    Hostile{"Crashes", "crash", crashed}, Hostile{"SpinsForEver", "spin", {"late"}},
    Hostile{"EndsAtTheRequest", "end", {"the decoder stopped on it (exit code 0)"}},
    Hostile{"EndsAfterItsAsk", "end-after-ask", {"the decoder stopped on it (exit code 0)"}},
    Hostile{"AsksPastTheLimits", "huge-ask", {notAddingUp("an image of 4096 x 4097 pixels, beyond the limits")}},
    Hostile{"AsksForASizeThatWraps",
            "wrapping-ask",
            {notAddingUp("an image of 2147483648 x 2147483648 pixels, beyond the limits")}},
    Hostile{"AsksASidePastTheWidest",
            "side-past-the-widest",
            {notAddingUp("an image of 16777217 x 1 pixels, beyond the limits")}},
    Hostile{"AnswersWithoutAsking", "done-without-ask", {notAddingUp("a message (4) that may not come now")}},
    Hostile{"AnswersMoreThanGranted",
            "more-than-granted",
            {notAddingUp("an image of 4096 x 4096 pixels where 1 x 1 were granted")}},
    Hostile{"AsksTwice", "two-asks", {notAddingUp("a message (3) that may not come now")}},
    // The second answer comes a moment after the first: caught as it
    // comes, or never read, as the worker ends with its file.
    Hostile{"AnswersTwice", "two-answers", {"", notAddingUp("a message after its answer")}},
    Hostile{"Floods", "flood", {"", notAddingUp("a message after its answer")}},
    Hostile{"AnswersAnotherRequest", "another-request", {notAddingUp("an answer to request 2 where 1 was asked")}},
    Hostile{"RefusesWithAReasonUnsaid", "reason-unsaid", {notAddingUp("a reason of other than its 40 bytes")}},
#ifndef _WIN32
    // Its seccomp filter kills the worker on the spot, send included, as
    // it hands over no descriptor.
    Hostile{"SendsADescriptor", "descriptors", {sigsys}}, Hostile{"OpensAFile", "open-file", {sigsys}},
    Hostile{"StatsAPath", "stat-path", {sigsys}},
    Hostile{"StatsAPathWithTheEmptyPathFlag", "stat-path-with-empty-path-flag", {sigsys}},
    Hostile{"StatxesAPath", "statx-path", {sigsys}}, Hostile{"AccessesAPath", "access-path", {sigsys}},
    Hostile{"MakesASocket", "make-socket", {sigsys}}, Hostile{"SignalsTheGame", "signal-the-game", {sigsys}},
    Hostile{"TracesTheGame", "trace-the-game", {sigsys}}, Hostile{"Forks", "fork", {sigsys}},
    Hostile{"RunsAProgram", "run-program", {sigsys}}, Hostile{"MapsExecutableMemory", "map-executable", {sigsys}},
    Hostile{"MakesMemoryExecutable", "make-executable", {sigsys}}, Hostile{"SetsUpAnIoRing", "io-uring", {sigsys}},
    Hostile{"MakesAMemfd", "memfd", {sigsys}}, Hostile{"LoadsBpf", "bpf", {sigsys}},
    Hostile{"OpensAPerfEvent", "perf-event", {sigsys}}, Hostile{"MakesAUserfaultfd", "userfaultfd", {sigsys}},
    Hostile{"RaisesItsMemoryLimit", "raise-memory-limit", {sigsys}},
    Hostile{"RaisesItsLimitsTheOldWay", "setrlimit", {sigsys}},
#endif
    // Writes all its room and holds it: gone with the worker, which
    // ends with its file.
    Hostile{"KeepsItsRoom", "keep-rooms", {""}}};

INSTANTIATE_TEST_SUITE_P(Ways, HostileWorker, ::testing::ValuesIn(hostileWays),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef __linux__
// The address space a process may take, soft and hard, as /proc tells it.
std::string addressSpaceLimit(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        std::istringstream fields(line);
        std::string max, address, space, soft, hard;
        if (fields >> max >> address >> space >> soft >> hard && address == "address")
            return soft + " " + hard;
    }
    return "";
}

// What the game may do to a worker before it hands it a task: lower its
// memory, never raise it, and read its processor time, the whole of it
// once the worker is stopped.
TEST(WorkerProcess, LowersAWorkersMemoryAndTellsItsProcessorTime)
{
    DecoderPool::shared().close();
    {
        WorkerProcess worker(KORVANDI_DECODER_PROBE);
        std::vector<unsigned char> hello(4096);
        std::size_t received = 0;
        ASSERT_EQ(worker.receive(hello.data(), hello.size(), received,
                                 std::chrono::steady_clock::now() + std::chrono::seconds(5)),
                  WorkerProcess::Reply::Received);
        const std::vector<pid_t> children = childrenOf(getpid());
        ASSERT_EQ(children.size(), 1u);
        EXPECT_TRUE(worker.limitMemory(100u << 20));
        EXPECT_EQ(addressSpaceLimit(children[0]), "104857600 104857600");
        EXPECT_TRUE(worker.limitMemory(std::uint64_t{1} << 40));
        EXPECT_EQ(addressSpaceLimit(children[0]), "104857600 104857600");
        const std::chrono::nanoseconds started = worker.cpuTime();
        EXPECT_GT(started.count(), 0);
        worker.stop();
        EXPECT_GE(worker.cpuTime(), started);
        EXPECT_FALSE(worker.limitMemory(50u << 20));
    }
    expectNoWorkerLeft();
}
#endif

// A worker dies with the game, not with the thread that started it: the
// track's is started beside the main thread by one that ends at once.
TEST(DecoderWorker, OutlivesTheThreadThatStartedIt)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE);
        std::thread([&client] { EXPECT_EQ(texture(client, greyPng()).refusal, ""); }).join();
        EXPECT_EQ(texture(client, greyPng()).refusal, "");
    }
    expectNoWorkerLeft();
}

#ifdef __linux__
// The system's shared memory, which the workers' rooms are.
long sharedKiB()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    long kib = 0;
    while (meminfo >> name >> kib) {
        if (name == "Shmem:")
            return kib;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

// Workers that each write all the room they are granted and hold it: as
// each ends with its file, what they hold together stays within the
// grants in flight, however many files come.
TEST(DecoderWorker, RoomsKeptGoWithTheirWorkers)
{
    DecoderPool::shared().close();
    DecoderPool::useProgram(KORVANDI_DECODER_PROBE);
    TempDir dir;
    const long before = sharedKiB();
    long most = before;
    std::size_t loaded = 0;
    // Eight loadings of five: the store's budget holds five such rooms.
    for (int round = 0; round < 8; ++round) {
        std::vector<DecoderPool::Job> jobs;
        for (int i = 0; i < 5; ++i) {
            const fs::path file = dir.path() / ("kept" + std::to_string(round * 5 + i) + ".png");
            writeFile(file, "probe keep-rooms");
            jobs.push_back({Task::Texture, file, ""});
        }
        const std::shared_ptr<DecoderPool::Batch> batch = DecoderPool::shared().submit(jobs);
        for (std::size_t index = batch->next(0); index < jobs.size(); index = batch->next(0)) {
            most = std::max(most, sharedKiB());
            loaded += batch->outcome(index).result.refusal.empty() ? 1 : 0;
            batch->outcome(index) = DecoderPool::Outcome();
        }
    }
    DecoderPool::shared().close();
    DecoderPool::useProgram(KORVANDI_BUILT_DECODER);
    // Every room granted was written whole; one whose worker a busy
    // machine makes late costs its file only.
    EXPECT_GE(loaded, 8u);
    // Kept, the forty rooms would hold 1280 MiB; gone with their workers,
    // what is held at once is the grants in flight, 64 MiB, and what the
    // rest of the machine's shared memory does meanwhile.
    EXPECT_LT(most - before, 256L << 10);
    expectNoWorkerLeft();
}
#endif

#ifdef __linux__
// A track's worker that plays along but spins between its chunks is
// killed once it has taken more of a core than a track needs, and the
// music stops with its line. Under Wine the time Windows tells for a
// process is Wine's to count, and the test's worker was not caught there.
TEST(DecoderWorker, ThatTakesACoreBesideTheTrackStopsTheMusic)
{
    DecoderPool::shared().close();
    DecoderPool::useProgram(KORVANDI_DECODER_PROBE);
    TempDir dir;
    writeFile(dir.path() / "level1.wav", "probe track-spinner");
    ::testing::internal::CaptureStderr();
    {
        MusicStream music;
        ASSERT_EQ(music.open(dir.path() / "level1.wav"), "");
        music.play();
        const auto giveUp = std::chrono::steady_clock::now() + resource::trackShareWindow * 4;
        while (music.getStatus() == sf::SoundSource::Playing && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(music.getStatus(), sf::SoundSource::Playing);
    }
    DecoderPool::useProgram(KORVANDI_BUILT_DECODER);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "korvandi: the music stopped: its decoder took more than " +
                                                            std::to_string(resource::mostTrackCorePercent) +
                                                            " % of a core\n");
    expectNoWorkerLeft();
}
#endif

#ifdef __linux__
struct HostileStart {
    const char* name;
    // The probe, under the name korvandi-decoder-probe-WORD.
    const char* word;
    std::string said;
};

class HostileHello : public ::testing::TestWithParam<HostileStart> {};

// The worker's first message is checked as any other.
TEST_P(HostileHello, CostsTheFileOneLine)
{
    TempDir dir;
    const fs::path program = dir.path() / (std::string("korvandi-decoder-probe-") + GetParam().word);
    fs::create_symlink(KORVANDI_DECODER_PROBE, program);
    {
        DecoderClient client(program);
        EXPECT_EQ(texture(client, greyPng()).refusal, GetParam().said);
    }
    expectNoWorkerLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Hellos, HostileHello,
    ::testing::Values(HostileStart{"Oversized", "oversized-hello", notAddingUp("a message of 200000 bytes")},
                      HostileStart{"Missing", "no-hello", "the decoder did not start (exit code 0)"},
                      HostileStart{"RefusedWithoutAReason", "refused-hello-without-reason",
                                   notAddingUp("a reason of 0 bytes")}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

#ifdef _WIN32
struct Forbidden {
    const char* name;
    // What the worker is told to try.
    const char* what;
};

class ForbiddenOnWindows : public ::testing::TestWithParam<Forbidden> {};

// What the worker's lockdown token, its job and its desktop forbid it:
// reading a file the player may read, a socket, a program of its own, more
// memory than its job's bound, the player's desktop. Windows refuses each,
// and the tests' worker ends with SIGSYS's number. Wine 8 enforces none of
// them: there the tests' worker says the call went through, and the test
// says so too. On both, the next file goes to a fresh worker and decodes,
// and nothing the worker started is left once its job is closed.
TEST_P(ForbiddenOnWindows, IsRefusedWhereTheSystemEnforcesIt)
{
    {
        DecoderClient client(KORVANDI_DECODER_PROBE);
        const std::string said =
            texture(client, std::string("probe ") + GetParam().what, std::chrono::seconds(2)).refusal;
        if (underWine()) {
            EXPECT_EQ(said, "the decoder stopped on it (exit code 30)");
            std::printf("Wine does not enforce it: the worker managed to %s\n", GetParam().what);
        } else {
            EXPECT_EQ(said, "the decoder stopped on it (exit code 31)");
        }
        const DecoderClient::Result next = texture(client, greyPng());
        EXPECT_EQ(next.refusal, "");
        EXPECT_EQ(next.answer.width, 2u);
    }
    expectNoWorkerLeft();
}

INSTANTIATE_TEST_SUITE_P(Calls, ForbiddenOnWindows,
                         ::testing::Values(Forbidden{"ReadingAFile", "open-file"},
                                           Forbidden{"MakingASocket", "make-socket"},
                                           Forbidden{"RunningAProgram", "run-program"},
                                           Forbidden{"CommittingPastItsBound", "commit-past-its-bound"},
                                           Forbidden{"OpeningThePlayersDesktop", "open-players-desktop"}),
                         [](const auto& info) { return std::string(info.param.name); });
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
