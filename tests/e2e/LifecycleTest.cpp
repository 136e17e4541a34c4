// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Ending the game, and window-manager events that must not end it; the
// game killed outright.

#include "ChildProcess.h"
#include "FixtureTree.h"
#include "GameSession.h"
#include "GameWindow.h"
#include "Keyboard.h"
#include "Level.h"
#include "ProcessUsage.h"
#include "Screenshot.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "Waiting.h"
#include "XServer.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace e2e {
namespace {

// A plain window of our own, as another program's would be.
class OtherWindow {
public:
    explicit OtherWindow(XServer& x) : server(&x)
    {
        Display* display = server->display();
        id = XCreateSimpleWindow(display, server->root(), 0, 0, 200, 200, 0, 0, 0);
        XMapRaised(display, id);
        XSync(display, False);
    }
    ~OtherWindow()
    {
        XDestroyWindow(server->display(), id);
        XSync(server->display(), False);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    void focus() const
    {
        waitUntil([&] { return GameWindow(*server, id).viewable(); }, Ms(2000));
        XSetInputFocus(server->display(), id, RevertToPointerRoot, CurrentTime);
        XSync(server->display(), False);
    }

private:
    XServer* server;
    Window id;
};

XWindow focusedWindow(XServer& x)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display(), &focus, &revert);
    return focus;
}

class LifecycleTest : public LevelTest {
protected:
    // Holding Right still walks the hero 50 px on.
    void expectWalking(const std::string& when)
    {
        const auto start = worldX(game().lastFrame());
        ASSERT_TRUE(start) << "no world x in the ground strip";
        EXPECT_TRUE(holdUntil({"Right"}, [&](const Screenshot& frame) { return worldX(frame) >= *start + 50; }).valid())
            << "Right no longer walks " << when;
    }
};

class ScreenShape : public LevelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenShape, TheWholeWindowLiesCentredOnTheScreen)
{
    GameOptions options;
    options.screen = GetParam();
    startGame(options);

    Display* display = game().x().display();
    const Screen* screen = DefaultScreenOfDisplay(display);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, game().window().id(), game().x().root(), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, (WidthOfScreen(screen) - 800) / 2);
    EXPECT_EQ(y, (HeightOfScreen(screen) - 800) / 2);
}

INSTANTIATE_TEST_SUITE_P(Monitors, ScreenShape, ::testing::Values("1920x1080x24", "1280x1024x24", "1024x1280x24"));

// One way the user asks the game to end: the row's name, what is sent, and
// how it is sent before the test waits up to 2 s for the exit.
struct QuitRequest {
    const char* name;
    const char* sent;
    std::optional<ExitStatus> (*quit)(GameSession& session);
};

void PrintTo(const QuitRequest& request, std::ostream* out)
{
    *out << request.name;
}

class LifecycleQuit : public LevelTest, public ::testing::WithParamInterface<QuitRequest> {};

TEST_P(LifecycleQuit, EndsTheGameWithExitCode0Within2Seconds)
{
    startGame();
    const auto status = GetParam().quit(game());
    ASSERT_TRUE(status) << "still running 2 s after " << GetParam().sent;
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

// Numbered rows, printed by name, as ctest's discovery then names each test
// (LifecycleQuit.EndsTheGameWithExitCode0Within2Seconds/Escape).
INSTANTIATE_TEST_SUITE_P(
    , LifecycleQuit,
    ::testing::Values(QuitRequest{"Escape", "Escape",
                                  [](GameSession& session) { return session.quitWithEscape(Ms(2000)); }},
                      QuitRequest{"WindowManagerClose", "WM_DELETE_WINDOW", [](GameSession& session) {
                                      session.window().requestClose();
                                      return session.process().waitExit(Ms(2000));
                                  }}));

// Under Wine, the way out after a second of walking once ended the game
// with X's BadWindow and exit code 1, in 12 runs of 26.
TEST_F(LifecycleTest, EscapeAfterWalkingEndsTheGameWithExitCode0Within2Seconds)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    expectWalking("from the start");
    const auto status = game().quitWithEscape(Ms(2000));
    ASSERT_TRUE(status) << "still running 2 s after Escape";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

TEST_F(LifecycleTest, ResizingTheWindowNeitherEndsNorBreaksTheGame)
{
    startGame();
    GameWindow& window = game().window();

    // Smaller: the level goes on being drawn into the new size.
    window.resize(500, 400);
    const Screenshot small = game().waitForFrame([&](const Screenshot& frame) {
        return frame.width() == 500 && frame.height() == 400 && frame.count(paint::backdrop, frame.area()) > 0 &&
               frame.count(paint::ground, frame.area()) > 0;
    });
    EXPECT_TRUE(small.valid()) << "no frame drawn to the 500 x 400 window";
    ASSERT_TRUE(game().process().running());

    // Back to 800 x 800: the level's exact geometry again, and it still plays.
    window.resize(800, 800);
    const int groundTop = layout.groundTop();
    const int backdropEnd = 2 * static_cast<int>(layout.backdropWidth);
    const Screenshot restored = game().waitForFrame([&](const Screenshot& frame) {
        return frame.width() == 800 && frame.height() == 800 && frame.at(200, groundTop) == paint::ground &&
               frame.at(200, groundTop - 1) != paint::ground && frame.at(backdropEnd - 1, 300) == paint::backdrop &&
               frame.at(backdropEnd, 300) == paint::black;
    });
    ASSERT_TRUE(restored.valid()) << "the 800 x 800 geometry did not come back";
    expectWalking("after the resizes");

    const auto status = game().quitWithEscape(Ms(2000));
    ASSERT_TRUE(status) << "Escape no longer ends the game after the resizes";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

TEST_F(LifecycleTest, LosingAndRegainingFocusNeitherEndsNorBreaksTheGame)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    GameWindow& window = game().window();
    window.focus();
    ASSERT_EQ(focusedWindow(game().x()), window.id());

    // Focus to the root window in mid-jump: the level goes on to the landing.
    ASSERT_TRUE(holdUntil({"z"}, [&](const Screenshot& frame) {
                    const auto top = heroTop(frame);
                    return top && *top < layout.heroRestTop() - 1;
                }).valid());
    XSetInputFocus(game().x().display(), game().x().root(), RevertToPointerRoot, CurrentTime);
    XSync(game().x().display(), False);
    EXPECT_EQ(focusedWindow(game().x()), game().x().root());
    const Screenshot landed = game().waitForFrame([&](const Screenshot& frame) {
        const auto top = heroTop(frame);
        return top && *top >= layout.heroRestTop() - 1 && heroColourAt(frame) == paint::hero;
    });
    EXPECT_TRUE(landed.valid()) << "the jump did not finish while the window was unfocused";

    // Then to another program's window, and back; meanwhile the game goes on
    // drawing (it has taken the focus change in by the second frame).
    {
        OtherWindow other(game().x());
        other.focus();
        EXPECT_NE(focusedWindow(game().x()), window.id());
        ASSERT_TRUE(game().waitForFrames(25)) << "the game ended or stopped drawing when it lost the focus";
        ASSERT_TRUE(window.viewable());
    }
    window.focus();
    EXPECT_EQ(focusedWindow(game().x()), window.id());

    expectWalking("after the focus came back");
    const auto status = game().quitWithEscape(Ms(2000));
    ASSERT_TRUE(status) << "Escape no longer ends the game after the focus changes";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
}

TEST_F(LifecycleTest, RightHeldForAnotherWindowMovesNothingUntilTheFocusComesBack)
{
    startGame();
    ASSERT_TRUE(waitForLanding().valid());
    const auto start = worldX(game().lastFrame());
    ASSERT_TRUE(start) << "no world x in the ground strip";

    OtherWindow other(game().x());
    other.focus();
    ASSERT_NE(focusedWindow(game().x()), game().window().id());
    // Every step from the second frame on has asked for the focus after it
    // moved: Right goes down only then.
    ASSERT_TRUE(game().waitForFrames(2));
    HeldKeys right(keys(), {"Right"});
    bool moved = false;
    ASSERT_TRUE(game().watch(25, Ms(600), [&](const Screenshot& frame) { moved = moved || worldX(frame) != start; }));
    EXPECT_FALSE(moved) << "Right held for another window walked the hero";

    // The key still held when the focus comes back walks from then on.
    game().window().focus();
    EXPECT_TRUE(game()
                    .waitForFrame([&](const Screenshot& frame) {
                        const auto x = worldX(frame);
                        return x && *x >= *start + 50;
                    })
                    .valid())
        << "Right, held as the focus came back, does not walk";
}

// Killed outright while its decoder workers are busy on fonts whose
// subroutines never end, the game leaves none of them running: each dies
// with the game, though no thread of the game is left to kill it.
TEST(KilledGame, LeavesNoDecoderWorkerRunning)
{
    TempDir dir;
    FixtureTree tree(dir.path());
    writeLevel(tree, Layout{});
    for (int i = 0; i < 30; ++i)
        fs::copy_file(testFont("endless-subrs.otf"), tree.fonts() / ("endless" + std::to_string(10 + i) + ".otf"));
    GameSession session(dir.path());
    const pid_t game = session.process().pid();
    // Every worker seen, until one has spun on its font for a while: a
    // worker that waits for a request would end anyway with its channel.
    std::set<pid_t> workers;
    const bool busy = waitUntil(
        [&] {
            bool spinning = false;
            for (const pid_t child : childrenOf(game)) {
                workers.insert(child);
                spinning = spinning || cpuSeconds(child).value_or(0) >= 0.02;
            }
            return spinning;
        },
        patience, Ms(1));
    ASSERT_TRUE(busy) << "no decoder worker of the game's was seen busy; stderr:\n" << session.stderrText();
    // Read once the game runs its own program: it has started workers.
    const fs::path decoder = programOf(game).parent_path() / "korvandi-decoder";
    kill(game, SIGKILL);
    ASSERT_TRUE(session.process().waitExit(patience)) << "the game outlived SIGKILL";
    // Those seen, and any other of the build's workers left without a game.
    const auto left = [&] {
        std::vector<pid_t> running;
        for (const pid_t pid : processesOf(decoder))
            if (workers.count(pid) > 0 || parentOf(pid) == 1)
                running.push_back(pid);
        return running;
    };
    const bool none = waitUntil([&] { return left().empty(); }, patience);
    const std::vector<pid_t> running = left();
    for (const pid_t pid : running)
        kill(pid, SIGKILL);
    EXPECT_TRUE(none) << running.size() << " of " << workers.size() << " decoder workers outlived the game";
}

} // namespace
} // namespace e2e
