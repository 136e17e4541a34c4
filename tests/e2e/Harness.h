// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The end-to-end harness: a private X server, the real korvandi executable
// started in a resource tree of our choosing, its window found by title, key
// events sent through XTest and the window's pixels read back with XGetImage.
// Every process started here is ended by the object that started it, also
// when a test fails half-way.

#include "TempDir.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Rect.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own names (Window, Display, KeySym) are kept out of the tests'
// namespace; the few handles the harness passes around are plain integers.
struct _XDisplay;

namespace e2e {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Calls `condition` every `interval` until it returns true; false when
// `timeout` passes first. The condition is always called at least once.
bool waitUntil(const std::function<bool()>& condition, Ms timeout, Ms interval = Ms(3));

// How long a test waits for something the game shows by itself sooner or
// later. The sanitizer build on a machine busy with other work takes many
// times as long as an idle one, and a deadline only has to end a wait that
// would otherwise never end, so it is generous.
constexpr Ms patience(30000);

// The game takes a step when more than 11 ms have passed since the last one.
constexpr Ms stepLength(12);

void sleepFor(Ms duration);

// ---------------------------------------------------------------------------
// Pixels

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend bool operator!=(Rgb a, Rgb b) { return !(a == b); }
    sf::Color toColor() const { return sf::Color(r, g, b); }
};
std::string describe(Rgb colour);
// How GoogleTest prints them in a failure.
void PrintTo(Rgb colour, std::ostream* out);

// A half-open pixel rectangle [left, right) x [top, bottom).
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Box& a, const Box& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};
std::string describe(const Box& box);
void PrintTo(const Box& box, std::ostream* out);

// One read-back of (part of) the window, in window coordinates.
class Screenshot {
public:
    Screenshot() = default;
    Screenshot(Box area, std::vector<Rgb> pixels);

    const Box& area() const { return box; }
    int width() const { return box.width(); }
    int height() const { return box.height(); }
    bool valid() const { return !box.empty(); }
    bool contains(int x, int y) const;
    // The pixel at window coordinates (x, y); must lie inside area().
    Rgb at(int x, int y) const;

    // Bounding box of every pixel within `within` for which `match` holds;
    // an empty box when there is none.
    Box boundsOf(const std::function<bool(Rgb)>& match, Box within) const;
    Box boundsOf(Rgb colour, Box within) const;
    Box boundsOf(Rgb colour) const { return boundsOf(colour, box); }
    int count(Rgb colour, Box within) const;
    // The first x in [from, to) on row y whose pixel has `colour`, scanning
    // in the direction from -> to; nullopt when none.
    std::optional<int> firstInRow(Rgb colour, int y, int from, int to) const;
    std::optional<int> firstInColumn(Rgb colour, int x, int from, int to) const;
    // Whether every pixel of `within` equals the other shot's pixel there.
    bool sameAs(const Screenshot& other, Box within) const;

    sf::Image toImage() const;
    bool savePng(const fs::path& file) const;

private:
    Box box;
    std::vector<Rgb> data;
};

// ---------------------------------------------------------------------------
// Files

using ::TempDir;

std::string readFile(const fs::path& file);
void writeFile(const fs::path& file, const std::string& bytes);

// Mono 16-bit PCM at `rate` samples per second, as a complete WAV file.
std::string wavBytes(const std::vector<std::int16_t>& samples, unsigned rate);

// Samples of a WAV file as floats in [-1, 1], channels mixed down to mono.
struct Recording {
    unsigned rate = 0;
    std::vector<float> samples;
    double seconds() const { return rate == 0 ? 0.0 : static_cast<double>(samples.size()) / rate; }
};
// Reads PCM (8/16/32-bit integer) and 32-bit float WAV files, plain or
// WAVE_FORMAT_EXTENSIBLE. A data chunk whose size field was never filled in
// (a writer still running or killed) is read to the end of the file.
std::optional<Recording> readWav(const fs::path& file, std::string* error = nullptr);

// The resource tree the game loads from its working directory: res/textures,
// res/fonts, res/audio/sounds and res/audio/music.
class FixtureTree {
public:
    explicit FixtureTree(fs::path workDir);

    const fs::path& workDir() const { return dir; }
    fs::path res() const { return dir / "res"; }
    fs::path textures() const { return res() / "textures"; }
    fs::path fonts() const { return res() / "fonts"; }
    fs::path sounds() const { return res() / "audio" / "sounds"; }
    fs::path music() const { return res() / "audio" / "music"; }

    void writeTexture(const std::string& key, const sf::Image& image);
    void writeFont(const std::string& key, const fs::path& ttf);
    void writeMusic(const std::string& bytes);
    void writeSound(const std::string& key, const std::string& bytes);

private:
    fs::path dir;
};

// Every texture key the level asks the store for.
const std::vector<std::string>& requiredTextureKeys();

// The Quicksand font that Debian's fonts-quicksand installs.
fs::path quicksandFont();

// A solid image, optionally with one-pixel marker columns.
sf::Image solidImage(unsigned width, unsigned height, Rgb colour);
void paintColumn(sf::Image& image, unsigned x, Rgb colour);

// ---------------------------------------------------------------------------
// Processes

struct ExitStatus {
    bool exited = false; // ended through exit(); otherwise killed by `signal`
    int code = -1;
    int signal = 0;
    std::string describe() const;
};

// A child process with its own environment and working directory, stdout
// and stderr captured in files. The destructor kills it (SIGTERM, then
// SIGKILL after a grace period) if it is still running, and reaps it.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const fs::path& workDir,
                 const std::map<std::string, std::string>& environment, const fs::path& stdoutFile,
                 const fs::path& stderrFile, int keepOpenFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return childPid; }
    bool running();
    // Waits for the process to end; nullopt when `timeout` passes first
    // (the process is then left running).
    std::optional<ExitStatus> waitExit(Ms timeout);
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    ExitStatus stop(Ms grace = Ms(1000));

private:
    pid_t childPid = -1;
    std::optional<ExitStatus> status;
};

// The environment the tests start programs with: the test's own, with the
// given variables set (an empty value removes a variable).
std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes);

// ---------------------------------------------------------------------------
// X

using XWindow = unsigned long;

// A private Xvfb on a display number it picks itself, plus our own client
// connection to it. Started with -noreset, so a client that disconnects
// doesn't reset the server under the next one.
class XServer {
public:
    // `screen` is Xvfb's screen geometry, such as "1280x1024x24".
    XServer(const fs::path& logDir, const std::string& screen);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& displayName() const { return name; }
    _XDisplay* display() const { return connection; }
    XWindow root() const;
    // Errors Xlib reported on our connection since the last call (XGetImage
    // on a vanished window and the like); cleared by the call.
    std::vector<std::string> takeErrors();
    // The event code of the DAMAGE extension's reports.
    int damageNotify() const { return damageEvent; }

    // A shared-memory segment the server writes window contents into
    // (MIT-SHM), so reading back a whole frame costs one copy instead of
    // megabytes through the socket; nullptr without the extension.
    void* sharedPixels(std::size_t bytes);
    unsigned long sharedSegment() const { return segmentId; }

private:
    void releaseShared();

    std::string name;
    void* segment = nullptr;
    std::size_t segmentBytes = 0;
    int shmId = -1;
    unsigned long segmentId = 0;
    bool shmTried = false;
    bool shmAvailable = false;
    int damageEvent = 0;
    std::unique_ptr<ChildProcess> process;
    _XDisplay* connection = nullptr;
};

// The game's top-level window as the X server sees it.
class GameWindow {
public:
    GameWindow(XServer& server, XWindow id);

    XWindow id() const { return window; }
    bool exists() const;
    bool viewable() const;
    // Current size in pixels (from the server, not from the game).
    Box geometry() const;
    std::string title() const;

    // Reads `area` (default: the whole window) back; an invalid Screenshot
    // when the server refuses (window gone or not viewable).
    Screenshot capture() const;
    Screenshot capture(Box area) const;

    void focus() const;
    void resize(unsigned width, unsigned height) const;
    // What a window manager sends when the user clicks the close button.
    void requestClose() const;

private:
    XServer* server;
    XWindow window;
};

// Searches the window tree for a viewable top-level window titled `title`.
std::optional<XWindow> findWindowByTitle(XServer& server, const std::string& title);

// Key events through XTest: the server's keymap changes exactly as it does
// for a real keyboard, so a program polling the keymap sees the key held.
// Every key still down when the Keyboard is destroyed is released.
class Keyboard {
public:
    explicit Keyboard(XServer& server);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void press(const std::string& key);
    void release(const std::string& key);
    // Several keys in one batch, in the order given. The server may still
    // answer another client's keymap query between two of them, as it
    // would between a player's two fingers.
    void press(const std::vector<std::string>& keys);
    void release(const std::vector<std::string>& keys);
    void releaseAll();
    // Down, held for `hold`, up.
    void tap(const std::string& key, Ms hold = Ms(40));

private:
    unsigned keycode(const std::string& key) const;
    XServer* server;
    std::set<std::string> down;
};

// Holds keys for the lifetime of the object: down in the order given, up
// in reverse order.
class HeldKeys {
public:
    HeldKeys(Keyboard& keyboard, std::vector<std::string> keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    void release();

private:
    Keyboard* keyboard;
    std::vector<std::string> keys;
};

// ---------------------------------------------------------------------------
// The game

struct GameOptions {
    // Extra environment; ALSOFT_DRIVERS defaults to "null" (no sound card
    // here), DISPLAY is always the session's server.
    std::map<std::string, std::string> environment;
    // How long to wait for the window before giving up.
    Ms windowTimeout = Ms(10000);
    // The X server's screen: landscape, like most monitors.
    std::string screen = "1280x1024x24";
    // The program to start; empty means gameExecutable(). Whatever it is,
    // its window must be titled "Korvandi".
    fs::path executable;
};

// The path of the korvandi executable under test: the build's own, or the
// one the environment variable KORVANDI_GAME names.
fs::path gameExecutable();

// One X server and one run of the game in `workDir`, with stdout and stderr
// captured next to it. Destroying the session ends the game and the server.
class GameSession {
public:
    explicit GameSession(const fs::path& workDir, GameOptions options = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    XServer& x() { return *server; }
    ChildProcess& process() { return *game; }
    Keyboard& keyboard() { return *keys; }

    // Waits for the window titled "Korvandi"; nullptr when the game ended or
    // the time-out passed first. The result stays valid for the session.
    GameWindow* waitForWindow();
    GameWindow& window();

    // A whole-window capture, remembered as the session's last frame.
    Screenshot frame();
    const Screenshot& lastFrame() const { return last; }

    // Polls whole-window frames until `condition` holds for one; returns
    // that frame, or an invalid one after `timeout`.
    Screenshot waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout = patience);

    // How many frames the game has shown so far, counted from the X
    // server's damage reports on its window: the game puts every frame up
    // with one image request.
    unsigned long framesShown();
    // Waits until the game has shown `count` more frames. A step that read
    // the keys before the call has been shown by the second (every step is
    // drawn in the frame that follows it, and the frame after that one
    // starts by reading the keys anew). False when the game ended or
    // `timeout` passed first.
    bool waitForFrames(unsigned long count, Ms timeout = patience);
    // Polls whole-window frames, passing each to `each`, until the game has
    // shown `count` more frames and `atLeast` has passed: a span that holds
    // steps whether the game draws many frames a step (an idle machine) or
    // fewer than one a step's length (a busy one). False when the game ended
    // or `timeout` passed first.
    bool watch(unsigned long count, Ms atLeast, const std::function<void(const Screenshot&)>& each,
               Ms timeout = patience);
    // Waits until every frame over such a span is the same as the first
    // frame of the span by `same`, and returns the last. Its first frame may
    // still lack a step that read the keys before the call; the span shows
    // that step too. Invalid when the game ended or `timeout` passed first.
    Screenshot waitForStill(const std::function<bool(const Screenshot& first, const Screenshot& later)>& same,
                            unsigned long count, Ms atLeast, Ms timeout = patience);

    // Presses and releases Escape with the window focused.
    void pressEscape();
    // Escape, then the exit within `timeout`; nullopt when it didn't end.
    std::optional<ExitStatus> quitWithEscape(Ms timeout = Ms(2000));

    std::string stderrText() const;
    std::string stdoutText() const;
    const fs::path& directory() const { return dir; }

private:
    fs::path dir;
    GameOptions opts;
    std::unique_ptr<XServer> server;
    std::unique_ptr<Keyboard> keys;
    std::unique_ptr<ChildProcess> game;
    std::unique_ptr<GameWindow> win;
    Screenshot last;
    unsigned long damage = 0;
    unsigned long shown = 0;
};

// Lets the game run only in windows timed by the X server and holds it
// still in between, while the test looks at what it showed. The game cannot
// take a step without the server, which it asks for the keys every loop and
// through whom it shows every frame, so a grab of the server stops it at its
// next request. The server itself ends each window (it carries out an XTest
// request delayed by the window's length, then the grab after it), so
// however late the test gets the processor on a busy machine, the game
// never runs for longer than a window between two frames the test reads.
// Keys pressed or released meanwhile are seen by the game from the next
// window on.
class Lockstep {
public:
    Lockstep(GameSession& session, Ms window);
    ~Lockstep();
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    // Lets the game run for one window, then captures the whole window
    // while it stands still again; also the session's last frame.
    Screenshot next();
    // Windows and captures until `condition` holds for a capture; returns
    // it, or an invalid frame after `timeout`.
    Screenshot waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout = patience);
    // The most steps the game can show between two captures: those whose
    // keys the server answered within a window (steps are a step's length
    // apart, and each reads the keys after the one before: window / 12 ms
    // + 2), one taken just before the grab and shown only in the next
    // window, and one for a key request the server answers as it wakes up
    // at the window's end.
    int mostSteps() const { return static_cast<int>(length / stepLength) + 4; }

private:
    GameSession* session;
    Ms length;
};

// What a run that is expected to end by itself left behind.
struct RunResult {
    std::optional<ExitStatus> exit; // nullopt: still running at the time-out (then killed)
    bool windowAppeared = false;
    std::string stderrText;
};
// Starts the game in `workDir` and waits up to `timeout` for it to end by
// itself (for trees the game must refuse).
RunResult runUntilExit(const fs::path& workDir, Ms timeout, GameOptions options = {});

// Saves `shot` as <build>/e2e-failures/<name>.png for a person to look at and
// returns the path.
fs::path saveFailureShot(const Screenshot& shot, const std::string& name);

} // namespace e2e
