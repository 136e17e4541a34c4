// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the real game under Xvfb and lets tests judge it by its pixels, output and exit.
// GameSession ties the parts together: XServer starts Xvfb through ChildProcess and opens the
// connection, Keyboard sends keys over it, and GameWindow reads the window back as a Screenshot.
// Lockstep goes further and lets the server answer the game only in short slices. X errors land in
// one process-wide list, xErrors, which takeErrors() empties. The other helpers write fixture
// files such as textures, fonts and sounds, and decode WAV files into samples.
extern char** environ;

namespace e2e {

// Polls `condition` until it holds or the time is up. The condition is checked before the clock,
// so a timeout of 0 still tests it once, which waitExit(Ms(0)) relies on. After the last sleep it
// gets one more try, so a call may outlast `timeout` by an interval and the condition's own run
// time.
bool waitUntil(const std::function<bool()>& condition, Ms timeout, Ms interval)
{
    const auto deadline = SteadyClock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
}

void sleepFor(Ms duration)
{
    std::this_thread::sleep_for(duration);
}

std::string describe(Rgb colour)
{
    std::ostringstream text;
    // The channels are bytes, which a stream would print as characters without the casts.
    text << "rgb(" << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ")";
    return text.str();
}

// GoogleTest looks for a PrintTo beside the type and uses it for values in failure messages.
void PrintTo(Rgb colour, std::ostream* out)
{
    *out << describe(colour);
}

void PrintTo(const Box& box, std::ostream* out)
{
    *out << describe(box);
}

// Prints the half-open ranges that Box uses: a box from 0,0 to 640,480 gives [0,640)x[0,480).
std::string describe(const Box& box)
{
    if (box.empty())
        return "[empty]";
    std::ostringstream text;
    text << "[" << box.left << "," << box.right << ")x[" << box.top << "," << box.bottom << ")";
    return text.str();
}

// ---------------------------------------------------------------------------
// Screenshot

Screenshot::Screenshot(Box area, std::vector<Rgb> pixels) : box(area), data(std::move(pixels))
{
    // at() computes an index from the box alone, so a pixel count that doesn't fit has to be
    // refused here.
    if (data.size() != static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()))
        throw std::logic_error("Screenshot: pixel count does not match its area");
}

bool Screenshot::contains(int x, int y) const
{
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// Takes coordinates in the captured window, not in the picture. With a box at left 10, top 20 and
// 5 wide, the point 12,21 is element 1 * 5 + 2 = 7 of the row-by-row data.
Rgb Screenshot::at(int x, int y) const
{
    if (!contains(x, y))
        throw std::out_of_range("Screenshot::at(" + std::to_string(x) + "," + std::to_string(y) + ") outside " +
                                describe(box));
    return data[static_cast<std::size_t>(y - box.top) * box.width() + (x - box.left)];
}

namespace {

// Intersects two boxes. Boxes that don't meet give a result whose right or bottom lies before its
// left or top; the loops over such a box run zero times.
Box clip(Box a, const Box& b)
{
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    return a;
}

} // namespace

// Finds the smallest box around the pixels that match, in window coordinates. Parts of `within`
// outside the capture are ignored, and without a match the result is the box of four zeros.
Box Screenshot::boundsOf(const std::function<bool(Rgb)>& match, Box within) const
{
    within = clip(within, box);
    Box found{0, 0, 0, 0};
    bool any = false;
    for (int y = within.top; y < within.bottom; ++y) {
        for (int x = within.left; x < within.right; ++x) {
            if (!match(at(x, y)))
                continue;
            if (!any) {
                // Right and bottom are exclusive, hence the + 1. A first match at 3,5 gives
                // [3,4)x[5,6), and a second at 7,6 widens that to [3,8)x[5,7).
                found = {x, y, x + 1, y + 1};
                any = true;
            } else {
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x + 1);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y + 1);
            }
        }
    }
    return found;
}

Box Screenshot::boundsOf(Rgb colour, Box within) const
{
    return boundsOf([colour](Rgb pixel) { return pixel == colour; }, within);
}

int Screenshot::count(Rgb colour, Box within) const
{
    within = clip(within, box);
    int n = 0;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            n += at(x, y) == colour ? 1 : 0;
    return n;
}

// Scans from `from` towards `to` and leaves `to` itself out, in either direction: from 5 to 2
// looks at 5, 4 and 3. Equal ends look at nothing. Points outside the capture are skipped, so the
// range may reach past the edges.
std::optional<int> Screenshot::firstInRow(Rgb colour, int y, int from, int to) const
{
    const int step = to >= from ? 1 : -1;
    for (int x = from; x != to; x += step) {
        if (contains(x, y) && at(x, y) == colour)
            return x;
    }
    return std::nullopt;
}

std::optional<int> Screenshot::firstInColumn(Rgb colour, int x, int from, int to) const
{
    const int step = to >= from ? 1 : -1;
    for (int y = from; y != to; y += step) {
        if (contains(x, y) && at(x, y) == colour)
            return y;
    }
    return std::nullopt;
}

// Compares only where `within` and both captures overlap, each read at the same window
// coordinates. Captures of different areas can thus be compared, and an overlap without pixels
// counts as the same.
bool Screenshot::sameAs(const Screenshot& other, Box within) const
{
    within = clip(clip(within, box), other.box);
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (at(x, y) != other.at(x, y))
                return false;
    return true;
}

sf::Image Screenshot::toImage() const
{
    sf::Image image;
    image.create(static_cast<unsigned>(std::max(width(), 0)), static_cast<unsigned>(std::max(height(), 0)));
    // The image starts at 0,0 while at() expects window coordinates, so the box's corner is added
    // back.
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            image.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y), at(x + box.left, y + box.top).toColor());
    return image;
}

bool Screenshot::savePng(const fs::path& file) const
{
    if (!valid())
        return false;
    // A folder that can't be made is not reported here; saveToFile then fails and its false is
    // returned.
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);
    return toImage().saveToFile(file.string());
}

// ---------------------------------------------------------------------------
// Files

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's error state persists, so this one test also catches a file that didn't open.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

// Appends the lowest `bytes` bytes, least significant first: 258 in two bytes becomes 2, 1.
void putLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t getLe(const std::string& in, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    // The cast to unsigned char stops a byte above 127 from being sign-extended over the higher
    // bytes. The caller must have made sure that at + bytes lies within the string.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

// Builds a 16-bit mono PCM file in memory: a 44-byte header and then the samples.
std::string wavBytes(const std::vector<std::int16_t>& samples, unsigned rate)
{
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36. For 100 samples dataSize is 200, this field is 236 and the whole
    // string has 244 bytes.
    putLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, 1, 2); // mono
    putLe(out, rate, 4);
    putLe(out, rate * 2, 4); // bytes per second
    putLe(out, 2, 2);        // block align
    putLe(out, 16, 2);       // bits per sample
    out += "data";
    putLe(out, dataSize, 4);
    // Going through uint16_t keeps the two's complement pattern of negative samples, so -1 is
    // written as ff ff.
    for (std::int16_t sample : samples)
        putLe(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

// Walks the chunks until it finds the data, then mixes the channels down to mono floats. On
// failure it returns nullopt and puts the reason in `error`, which may be null.
std::optional<Recording> readWav(const fs::path& file, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<Recording> {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    const std::string bytes = readFile(file);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return fail("not a RIFF/WAVE file (" + std::to_string(bytes.size()) + " bytes)");

    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::size_t at = 12;
    // The loop needs room for a whole 8-byte chunk header, so a few stray bytes at the end are not
    // read as one.
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = getLe(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + size > bytes.size())
                return fail("short fmt chunk");
            format = getLe(bytes, body, 2);
            channels = getLe(bytes, body + 2, 2);
            rate = getLe(bytes, body + 4, 4);
            bits = getLe(bytes, body + 14, 2);
            // 0xFFFE marks the extensible format, whose real sample format is in the sub-format
            // field, 24 bytes into the chunk body. The size test makes sure that field is present.
            if (format == 0xFFFE && size >= 40)
                format = getLe(bytes, body + 24, 2); // first bytes of the sub-format GUID
        } else if (id == "data") {
            if (channels == 0 || bits == 0)
                return fail("data chunk before fmt chunk");
            // A size of 0 or 0xFFFFFFFF, as left by a writer that couldn't go back to fill it in,
            // and a size past the end of the file all mean the same here: take whatever follows.
            if (size == 0 || size == 0xFFFFFFFFu || body + size > bytes.size())
                size = bytes.size() - body;
            const unsigned width = bits / 8;
            // A frame is one sample for each channel. The division drops an incomplete frame at
            // the end: 10 bytes of 16-bit stereo give 2 frames.
            const std::size_t frames = size / (width * channels);
            Recording recording;
            recording.rate = rate;
            recording.samples.reserve(frames);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                double sum = 0;
                for (unsigned channel = 0; channel < channels; ++channel) {
                    const std::size_t p = body + (frame * channels + channel) * width;
                    double value = 0;
                    if (format == 3 && bits == 32) {
                        // The bits are put together as an integer and copied, because a cast would
                        // convert the number instead of reinterpreting its bits.
                        const std::uint32_t raw = getLe(bytes, p, 4);
                        float f;
                        std::memcpy(&f, &raw, 4);
                        value = f;
                    } else if (format == 1 && bits == 8) {
                        // WAV stores 8-bit samples unsigned with silence at 128, so 0 becomes -1
                        // and 255 just under 1. The wider integer formats are signed and only need
                        // scaling.
                        value = (static_cast<int>(static_cast<unsigned char>(bytes[p])) - 128) / 128.0;
                    } else if (format == 1 && bits == 16) {
                        value = static_cast<std::int16_t>(getLe(bytes, p, 2)) / 32768.0;
                    } else if (format == 1 && bits == 32) {
                        value = static_cast<std::int32_t>(getLe(bytes, p, 4)) / 2147483648.0;
                    } else {
                        return fail("unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) +
                                    " bits");
                    }
                    sum += value;
                }
                // Averaging rather than adding keeps the mix within the range of its channels.
                recording.samples.push_back(static_cast<float>(sum / channels));
            }
            return recording;
        }
        // RIFF chunks start at even offsets. A chunk with a 5-byte body at 20 is followed by a
        // padding byte, so the next one starts at 26.
        at = body + size + (size & 1);
    }
    return fail("no data chunk");
}

FixtureTree::FixtureTree(fs::path workDir) : dir(std::move(workDir))
{
    // Made up front because writeTexture and writeFont don't create folders themselves.
    for (const fs::path& sub : {textures(), fonts(), sounds(), music()})
        fs::create_directories(sub);
}

void FixtureTree::writeTexture(const std::string& key, const sf::Image& image)
{
    const fs::path file = textures() / (key + ".png");
    if (!image.saveToFile(file.string()))
        throw std::runtime_error("cannot write " + file.string());
}

void FixtureTree::writeFont(const std::string& key, const fs::path& ttf)
{
    fs::copy_file(ttf, fonts() / (key + ".ttf"), fs::copy_options::overwrite_existing);
}

void FixtureTree::writeMusic(const std::string& bytes)
{
    // The bytes are written as given, so a test can pass the result of wavBytes or content that is
    // no valid sound at all.
    writeFile(music() / "level1.wav", bytes);
}

void FixtureTree::writeSound(const std::string& key, const std::string& bytes)
{
    writeFile(sounds() / (key + ".wav"), bytes);
}

const std::vector<std::string>& requiredTextureKeys()
{
    // Built once, on the first call, and shared by later ones, so the returned reference stays
    // valid. The list has 18 keys: 3 for tomblin, bag_0 to bag_10, and 4 others.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = {"tomblin", "tomblin_jump", "tomblin_attack"};
        for (int i = 0; i <= 10; ++i)
            all.push_back("bag_" + std::to_string(i));
        for (const char* key : {"monster", "ground_tile", "background", "finish"})
            all.push_back(key);
        return all;
    }();
    return keys;
}

fs::path quicksandFont()
{
    return KORVANDI_E2E_QUICKSAND;
}

sf::Image solidImage(unsigned width, unsigned height, Rgb colour)
{
    sf::Image image;
    image.create(width, height, colour.toColor());
    return image;
}

// `x` must be less than the image's width, since setPixel doesn't check its coordinates.
void paintColumn(sf::Image& image, unsigned x, Rgb colour)
{
    for (unsigned y = 0; y < image.getSize().y; ++y)
        image.setPixel(x, y, colour.toColor());
}

// ---------------------------------------------------------------------------
// Processes

std::string ExitStatus::describe() const
{
    if (exited)
        return "exit code " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

namespace {

// execve doesn't search PATH, so the lookup is done here. A name with a slash is taken as it is,
// and a name that isn't found is returned unchanged, which leaves the failure to execve.
std::string findInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory.
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return program;
}

// Turns the raw status from waitpid into an exit code or a signal number; `exited` tells which of
// them counts.
ExitStatus decode(int raw)
{
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

} // namespace

// Copies this process's environment and applies `changes` to the copy. An empty value removes the
// variable, so a variable can't be set to an empty string this way.
std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        // Only the first = separates name and value: A=b=c gives A the value b=c.
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            env.erase(name);
        else
            env[name] = value;
    }
    return env;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& workDir,
                           const std::map<std::string, std::string>& environment, const fs::path& stdoutFile,
                           const fs::path& stderrFile, int keepOpenFd)
{
    // Everything the child needs is prepared before fork, so the child only
    // makes async-signal-safe calls until exec.
    const std::string program = findInPath(argv.at(0));
    // This vector must be complete before pointers into its strings are taken below, since growing
    // it may move them.
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : environment)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const std::string& entry : envStrings)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const std::string dir = workDir.string(), out = stdoutFile.string(), err = stderrFile.string();

    childPid = fork();
    if (childPid < 0)
        throw std::runtime_error("fork failed: " + std::string(std::strerror(errno)));
    if (childPid == 0) {
        // The output files are opened before chdir, so relative paths to them are resolved from
        // the parent's directory. A relative program path is resolved after it, from workDir.
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nullFd = open("/dev/null", O_RDONLY);
        // Exit code 126 means that the files or the directory failed, and 127 below that the
        // program couldn't be started. The parent sees them only as ordinary exit codes, not as an
        // exception.
        if (outFd < 0 || errFd < 0 || nullFd < 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        // Standard input comes from /dev/null, so a child that reads it gets end of file instead
        // of waiting for the terminal.
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // Clears close-on-exec for this one descriptor, so it survives execve. XServer uses that
        // for the write end of its pipe.
        if (keepOpenFd >= 0)
            fcntl(keepOpenFd, F_SETFD, 0);
        execve(program.c_str(), args.data(), envp.data());
        // _exit rather than exit, which would run the parent's exit handlers and flush its copied
        // buffers a second time.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (childPid > 0 && !status)
        stop();
}

// Also collects the child: the first call after its end stores the status. From then on waitpid is
// not called again, as the system may have given the number to another process.
bool ChildProcess::running()
{
    if (status)
        return false;
    int raw = 0;
    const pid_t reaped = waitpid(childPid, &raw, WNOHANG);
    if (reaped == childPid) {
        status = decode(raw);
        return false;
    }
    return true;
}

// Gives nullopt when the child is still running after `timeout`; it is left running.
std::optional<ExitStatus> ChildProcess::waitExit(Ms timeout)
{
    waitUntil([this] { return !running(); }, timeout, Ms(2));
    return status;
}

// Asks with SIGTERM and, when the child outlasts `grace`, forces it with SIGKILL. The result is
// the status the child really ended with, so a program that handles SIGTERM may still show an exit
// code.
ExitStatus ChildProcess::stop(Ms grace)
{
    if (status)
        return *status;
    kill(childPid, SIGTERM);
    if (waitExit(grace))
        return *status;
    kill(childPid, SIGKILL);
    int raw = 0;
    // SIGKILL can't be ignored, so this may wait without a limit. A signal that interrupts the
    // wait only starts it again.
    while (waitpid(childPid, &raw, 0) < 0 && errno == EINTR) {
    }
    status = decode(raw);
    return *status;
}

// ---------------------------------------------------------------------------
// X

namespace {

// Xlib has one error handler for the whole process, which isn't told who is asking, so the list is
// shared by all the XServer objects.
std::vector<std::string> xErrors;

// Xlib's default handler ends the process on an error. This one notes it and returns, and the
// failed request just has no effect.
int recordXError(Display* display, XErrorEvent* event)
{
    char text[256] = {0};
    XGetErrorText(display, event->error_code, text, sizeof text);
    xErrors.push_back(std::string(text) + " (request " + std::to_string(event->request_code) + ")");
    return 0;
}

} // namespace

XServer::XServer(const fs::path& logDir, const std::string& screen)
{
    // XGetImage refuses to read a window that hangs over the screen's edge,
    // so every test also checks that the game's window lies on the screen.
    int fds[2];
    // Close-on-exec on both ends keeps the pipe out of other children. Only Xvfb gets the write
    // end, through keepOpenFd.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    try {
        process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-noreset",
                                     "-nolisten", "tcp"},
            logDir, environmentWith({}), logDir / "xvfb.stdout", logDir / "xvfb.stderr", fds[1]);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // With our copy closed, Xvfb holds the only write end. If it dies early, read returns 0 and
    // the loop ends at once instead of using up the 15 s.
    close(fds[1]);

    // Xvfb writes the display number it took, then a newline, once it
    // accepts connections.
    std::string number;
    const auto deadline = SteadyClock::now() + Ms(15000);
    while (number.find('\n') == std::string::npos && SteadyClock::now() < deadline) {
        // Waits at most 100 ms at a time so the deadline is looked at regularly. The number may
        // come in pieces, which is why the loop runs until the newline.
        pollfd wait{fds[0], POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char chunk[32];
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        number.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // `process` is already set, so throwing here and below still ends Xvfb when the member is
    // destroyed.
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not report a display number; its log: " + readFile(logDir / "xvfb.stderr"));
    // An answer of 7 and a newline becomes the display name :7.
    name = ":" + number.substr(0, number.find('\n'));

    // Set before the connection is used, so that no request can meet the default handler.
    XSetErrorHandler(recordXError);
    connection = XOpenDisplay(name.c_str());
    if (connection == nullptr)
        throw std::runtime_error("cannot connect to Xvfb on " + name);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(connection, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("Xvfb on " + name + " has no XTEST extension");
    if (!XDamageQueryExtension(connection, &eventBase, &errorBase) || !XDamageQueryVersion(connection, &major, &minor))
        throw std::runtime_error("Xvfb on " + name + " has no DAMAGE extension");
    // The server hands out event numbers to extensions when it starts, so the number of a damage
    // report is known only now, as an offset from the base that the DAMAGE query stored.
    damageEvent = eventBase + XDamageNotify;
}

XServer::~XServer()
{
    // The connection is closed while Xvfb still runs. The other way round, Xlib would find the
    // connection broken, and its handler for that ends the process.
    if (connection != nullptr) {
        releaseShared();
        XCloseDisplay(connection);
    }
    process.reset();
}

void XServer::releaseShared()
{
    if (segment == nullptr)
        return;
    XShmSegmentInfo info{};
    info.shmseg = segmentId;
    info.shmid = shmId;
    info.shmaddr = static_cast<char*>(segment);
    XShmDetach(connection, &info);
    // Makes sure the server has let go of the segment before our own mapping goes. It is already
    // marked for removal, so the memory is freed with the shmdt below.
    XSync(connection, False);
    shmdt(segment);
    segment = nullptr;
    segmentBytes = 0;
}

// Returns a segment of at least `bytes` that the server can write to, or nullptr when shared
// memory can't be used. One segment is kept and reused, so the pointer and its content hold only
// until the next call that needs it. The first failure to set one up is remembered, and later
// calls return nullptr straight away.
void* XServer::sharedPixels(std::size_t bytes)
{
    if (!shmTried) {
        shmTried = true;
        shmAvailable = XShmQueryExtension(connection) != 0;
    }
    if (!shmAvailable)
        return nullptr;
    if (segment != nullptr && segmentBytes >= bytes)
        return segment;
    releaseShared();
    // At least 6553600 bytes are taken, while a full 1280 by 1024 frame needs 5242880. Captures up
    // to that size therefore never make the segment grow.
    const std::size_t size = std::max<std::size_t>(bytes, 1280 * 1280 * 4);
    shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0) {
        shmAvailable = false;
        return nullptr;
    }
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        // Nothing else would remove the segment, and System V memory outlives the process that
        // made it.
        shmctl(shmId, IPC_RMID, nullptr);
        shmAvailable = false;
        return nullptr;
    }
    XShmSegmentInfo info{};
    info.shmid = shmId;
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = False;
    const bool attached = XShmAttach(connection, &info) != 0;
    // The server must have carried out the attach before the segment is marked for removal; the
    // sync waits for that. A refusal comes back as an X error, which the test below picks up.
    XSync(connection, False);
    // Marked for removal at once: it goes away with the last detach, also
    // when this process dies.
    shmctl(shmId, IPC_RMID, nullptr);
    if (!attached || !takeErrors().empty()) {
        shmdt(address);
        shmAvailable = false;
        return nullptr;
    }
    segment = address;
    segmentBytes = size;
    segmentId = info.shmseg;
    return segment;
}

XWindow XServer::root() const
{
    return DefaultRootWindow(connection);
}

// Hands over the errors so far and empties the list. Requests are buffered and their errors come
// later, so without the sync an error could turn up after the list was read and be blamed on
// another request.
std::vector<std::string> XServer::takeErrors()
{
    XSync(connection, False);
    std::vector<std::string> taken;
    taken.swap(xErrors);
    return taken;
}

GameWindow::GameWindow(XServer& x, XWindow id) : server(&x), window(id) {}

// Asking about a destroyed window is an X error as well as a zero result, so the error is dropped
// here.
bool GameWindow::exists() const
{
    XWindowAttributes attributes;
    const bool ok = XGetWindowAttributes(server->display(), window, &attributes) != 0;
    server->takeErrors();
    return ok;
}

bool GameWindow::viewable() const
{
    XWindowAttributes attributes;
    const bool ok = XGetWindowAttributes(server->display(), window, &attributes) != 0;
    server->takeErrors();
    return ok && attributes.map_state == IsViewable;
}

Box GameWindow::geometry() const
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(server->display(), window, &attributes) == 0) {
        server->takeErrors();
        return {};
    }
    return {0, 0, attributes.width, attributes.height};
}

namespace {

std::string windowTitle(Display* display, Window window)
{
    std::string title;
    char* name = nullptr;
    // The string belongs to Xlib and must go back through XFree, so it is copied first.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
        return title;
    }
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &value) ==
            Success &&
        value != nullptr) {
        title.assign(reinterpret_cast<char*>(value), items);
        XFree(value);
    }
    return title;
}

// Searches below `parent`, going down into each viewable child whose title doesn't match. A window
// that disappears meanwhile ends only its own branch of the search.
std::optional<Window> searchTree(Display* display, Window parent, const std::string& title)
{
    Window rootReturn, parentReturn;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count) == 0)
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        if (windowTitle(display, children[i]) == title)
            found = children[i];
        else
            found = searchTree(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

std::string GameWindow::title() const
{
    const std::string text = windowTitle(server->display(), window);
    server->takeErrors();
    return text;
}

std::optional<XWindow> findWindowByTitle(XServer& server, const std::string& title)
{
    const auto found = searchTree(server.display(), server.root(), title);
    server.takeErrors(); // windows may vanish while the tree is walked
    return found;
}

Screenshot GameWindow::capture() const
{
    return capture(geometry());
}

// Returns an invalid Screenshot when nothing of `area` lies in the window or the server can't
// deliver it. The pixels are copied out, so the result doesn't depend on the shared segment, which
// the next capture overwrites.
Screenshot GameWindow::capture(Box area) const
{
    area = clip(area, geometry());
    if (area.empty())
        return {};
    Display* display = server->display();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        server->takeErrors();
        return {};
    }
    const auto width = static_cast<unsigned>(area.width()), height = static_cast<unsigned>(area.height());
    XImage* image = nullptr;
    bool shared = false;
    // Small areas go through the socket; whole frames through shared memory.
    if (width * height > 4096) {
        if (void* pixels = server->sharedPixels(std::size_t(width) * height * 4)) {
            XShmSegmentInfo info{};
            info.shmseg = server->sharedSegment();
            info.shmaddr = static_cast<char*>(pixels);
            image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    static_cast<char*>(pixels), &info, width, height);
            if (image != nullptr && XShmGetImage(display, window, image, area.left, area.top, AllPlanes) != 0 &&
                server->takeErrors().empty()) {
                shared = true;
            } else if (image != nullptr) {
                // The pixels live in the shared segment, so the image must not take them along
                // when it is destroyed.
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    // Reached for small areas and also when shared memory is missing or failed, so a failure there
    // costs only time.
    if (image == nullptr)
        image = XGetImage(display, window, area.left, area.top, width, height, AllPlanes, ZPixmap);
    server->takeErrors();
    if (image == nullptr)
        return {};

    std::vector<Rgb> pixels(static_cast<std::size_t>(area.width()) * area.height());
    // The pixel 0xff8040 is stored as the bytes 40 80 ff 00, which is why red is read from offset
    // 2 and blue from offset 0.
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
    auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
    for (int y = 0; y < area.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < area.width(); ++x) {
            Rgb& out = pixels[static_cast<std::size_t>(y) * area.width() + x];
            if (fast) {
                out = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
            } else {
                const unsigned long p = XGetPixel(image, x, y);
                out = {static_cast<std::uint8_t>((p & image->red_mask) >> rs),
                       static_cast<std::uint8_t>((p & image->green_mask) >> gs),
                       static_cast<std::uint8_t>((p & image->blue_mask) >> bs)};
            }
        }
    }
    if (shared)
        image->data = nullptr; // the segment is the server object's
    XDestroyImage(image);
    return Screenshot(area, std::move(pixels));
}

void GameWindow::focus() const
{
    XSetInputFocus(server->display(), window, RevertToPointerRoot, CurrentTime);
    server->takeErrors();
}

// Returns once the server has handled the request. The game learns of the new size through an
// event and may draw at that size only later.
void GameWindow::resize(unsigned width, unsigned height) const
{
    XResizeWindow(server->display(), window, width, height);
    server->takeErrors();
}

void GameWindow::requestClose() const
{
    Display* display = server->display();
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    server->takeErrors();
}

Keyboard::Keyboard(XServer& x) : server(&x) {}

Keyboard::~Keyboard()
{
    releaseAll();
}

// Takes X key names such as Escape or Left. The result is a physical key, so a and A give the same
// code and no Shift is added.
unsigned Keyboard::keycode(const std::string& key) const
{
    const KeySym symbol = XStringToKeysym(key.c_str());
    if (symbol == NoSymbol)
        throw std::invalid_argument("no key named " + key);
    const KeyCode code = XKeysymToKeycode(server->display(), symbol);
    if (code == 0)
        throw std::invalid_argument("the server's keymap has no key " + key);
    return code;
}

// Sends the key through XTEST, so to the game it looks like a real keyboard. The key goes to
// whichever window has the focus. It is noted in `down` so that releaseAll() can let go of it.
void Keyboard::press(const std::string& key)
{
    XTestFakeKeyEvent(server->display(), keycode(key), True, CurrentTime);
    XSync(server->display(), False);
    down.insert(key);
}

void Keyboard::release(const std::string& key)
{
    XTestFakeKeyEvent(server->display(), keycode(key), False, CurrentTime);
    XSync(server->display(), False);
    down.erase(key);
}

void Keyboard::press(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        XTestFakeKeyEvent(server->display(), keycode(key), True, CurrentTime);
    // One sync for the whole list, so the keys go down close together instead of a round trip
    // apart.
    XSync(server->display(), False);
    down.insert(keys.begin(), keys.end());
}

void Keyboard::release(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        XTestFakeKeyEvent(server->display(), keycode(key), False, CurrentTime);
    XSync(server->display(), False);
    for (const std::string& key : keys)
        down.erase(key);
}

void Keyboard::releaseAll()
{
    // Works on a copy of the set, because release() erases from `down` as it goes.
    release(std::vector<std::string>(down.begin(), down.end()));
}

void Keyboard::tap(const std::string& key, Ms hold)
{
    press(key);
    // The key has to stay down long enough for the game to look: one that only polls the key state
    // would miss a shorter press.
    sleepFor(hold);
    release(key);
}

// Holds the keys down for the lifetime of this object. The Keyboard must outlive it, as the
// destructor releases them through it.
HeldKeys::HeldKeys(Keyboard& k, std::vector<std::string> held) : keyboard(&k), keys(std::move(held))
{
    keyboard->press(keys);
}

HeldKeys::~HeldKeys()
{
    release();
}

void HeldKeys::release()
{
    // Released in reverse order, the last one pressed first. Clearing the list afterwards makes a
    // second call, such as the destructor's, do nothing.
    if (!keys.empty())
        keyboard->release(std::vector<std::string>(keys.rbegin(), keys.rend()));
    keys.clear();
}

// ---------------------------------------------------------------------------
// The game

fs::path gameExecutable()
{
    // KORVANDI_GAME points the suite at another build, an installed copy
    // for instance.
    if (const char* other = std::getenv("KORVANDI_GAME"); other != nullptr && *other != '\0')
        return other;
    return KORVANDI_E2E_GAME;
}

GameSession::GameSession(const fs::path& workDir, GameOptions options) : dir(workDir), opts(std::move(options))
{
    // The server must be up first: the keyboard needs its connection, and the game needs its
    // display name in the environment.
    server = std::make_unique<XServer>(dir, opts.screen);
    keys = std::make_unique<Keyboard>(*server);
    std::map<std::string, std::string> changes = {{"ALSOFT_DRIVERS", "null"}};
    for (const auto& [name, value] : opts.environment)
        changes[name] = value;
    changes["DISPLAY"] = server->displayName();
    const fs::path program = opts.executable.empty() ? gameExecutable() : opts.executable;
    game = std::make_unique<ChildProcess>(std::vector<std::string>{program.string()}, dir, environmentWith(changes),
                                          dir / "korvandi.stdout", dir / "korvandi.stderr");
}

GameSession::~GameSession()
{
    // No key is left down when the game is asked to end. Each step then removes something that
    // still needs the server, which goes last.
    keys->releaseAll();
    game.reset();
    win.reset();
    keys.reset();
    server.reset();
}

namespace {

// The one answer of a window manager that the game waits for: our X servers
// run none. A window manager marks each window it maps as in its normal
// state (WM_STATE); Wine's X driver, which runs the Windows build, waits up
// to 2 s for that mark before it closes a window. SFML on Linux never reads
// it.
void markMapped(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", False);
    const long normal[2] = {NormalState, None};
    XChangeProperty(display, window, state, state, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                    2);
    XSync(display, False);
}

} // namespace

GameWindow* GameSession::waitForWindow()
{
    if (win)
        return win.get();
    std::optional<XWindow> found;
    // Also stops when the game has ended, so a start that fails at once doesn't cost the whole
    // window time-out.
    waitUntil(
        [&] {
            found = findWindowByTitle(*server, "Korvandi");
            return found.has_value() || !game->running();
        },
        opts.windowTimeout, Ms(5));
    if (found) {
        win = std::make_unique<GameWindow>(*server, *found);
        // Frames are counted from here on. Each report refers to this damage object, which is how
        // framesShown() tells it from other events.
        damage = XDamageCreate(server->display(), *found, XDamageReportRawRectangles);
        markMapped(server->display(), *found);
        server->takeErrors();
    }
    return win.get();
}

GameWindow& GameSession::window()
{
    if (!waitForWindow())
        throw std::runtime_error("the game's window did not appear; stderr: " + stderrText());
    return *win;
}

Screenshot GameSession::frame()
{
    Screenshot shot = window().capture();
    if (shot.valid())
        last = shot;
    return shot;
}

Screenshot GameSession::waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout)
{
    Screenshot found;
    waitUntil(
        [&] {
            const Screenshot shot = frame();
            if (shot.valid() && condition(shot)) {
                found = shot;
                return true;
            }
            return false;
        },
        timeout, Ms(4));
    return found;
}

// Adds the reports that have arrived since the last call to a running total, so callers compare
// two readings rather than use one. Without a window it returns the total unchanged.
unsigned long GameSession::framesShown()
{
    if (!waitForWindow())
        return shown;
    Display* display = server->display();
    // Brings the reports for frames already handled by the server into the local queue before it
    // is read.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // A frame's damage may come as several rectangles; the last says so.
        const auto* report = reinterpret_cast<const XDamageNotifyEvent*>(&event);
        if (event.type == server->damageNotify() && report->damage == damage && !report->more)
            ++shown;
    }
    return shown;
}

bool GameSession::waitForFrames(unsigned long count, Ms timeout)
{
    const unsigned long from = framesShown();
    return waitUntil([&] { return framesShown() >= from + count || !game->running(); }, timeout) && game->running();
}

// Captures and counting run side by side, not in step: a frame may be passed twice or missed
// between two polls. Both limits must be met, so with a count of 2 and 50 ms a fast game is still
// watched for 50 ms.
bool GameSession::watch(unsigned long count, Ms atLeast, const std::function<void(const Screenshot&)>& each, Ms timeout)
{
    const unsigned long from = framesShown();
    const auto start = SteadyClock::now();
    return waitUntil(
               [&] {
                   const Screenshot shot = frame();
                   if (shot.valid())
                       each(shot);
                   return !game->running() || (framesShown() >= from + count && SteadyClock::now() - start >= atLeast);
               },
               timeout, Ms(4)) &&
           game->running();
}

Screenshot GameSession::waitForStill(const std::function<bool(const Screenshot&, const Screenshot&)>& same,
                                     unsigned long count, Ms atLeast, Ms timeout)
{
    const auto deadline = SteadyClock::now() + timeout;
    while (SteadyClock::now() < deadline) {
        const Screenshot first = frame();
        if (!first.valid())
            return {};
        bool still = true;
        const auto left = std::chrono::duration_cast<Ms>(deadline - SteadyClock::now());
        if (!watch(
                count, atLeast, [&](const Screenshot& later) { still = still && same(first, later); }, left))
            return {};
        if (still)
            return last;
    }
    return {};
}

// Holds the X server for this connection alone, so the game's requests wait except during next().
// The session must outlive this object.
Lockstep::Lockstep(GameSession& s, Ms window) : session(&s), length(window)
{
    // The window has to be there before the grab, because a game whose requests wait can't open
    // one.
    session->window();
    XGrabServer(session->x().display());
    XSync(session->x().display(), False);
}

// The sync sends the release off at once. Left in the buffer, it would keep the game waiting.
Lockstep::~Lockstep()
{
    XUngrabServer(session->x().display());
    XSync(session->x().display(), False);
}

// Lets the server answer the game for `length`, stops it again and captures. The picture can't
// change while it is read, as the game's drawing waits until the next call.
Screenshot Lockstep::next()
{
    Display* display = session->x().display();
    XUngrabServer(display);
    // Moves the pointer by nothing, once the window's time has passed; the
    // server answers the game meanwhile.
    XTestFakeRelativeMotionEvent(display, 0, 0, static_cast<unsigned long>(length.count()));
    // The server takes this connection's requests in order and holds them back during the delay of
    // the motion above, so the grab begins only when that time is over.
    XGrabServer(display);
    XSync(display, False);
    return session->frame();
}

Screenshot Lockstep::waitForFrame(const std::function<bool(const Screenshot&)>& condition, Ms timeout)
{
    Screenshot found;
    waitUntil(
        [&] {
            const Screenshot shot = next();
            if (shot.valid() && condition(shot))
                found = shot;
            return found.valid();
        },
        timeout, Ms(0));
    return found;
}

// The server sends key events to the focused window, so the focus is set again before the tap.
void GameSession::pressEscape()
{
    window().focus();
    keys->tap("Escape");
}

// Unlike pressEscape(), this holds the key until the game has ended or the time is up.
std::optional<ExitStatus> GameSession::quitWithEscape(Ms timeout)
{
    window().focus();
    keys->press("Escape");
    const auto status = game->waitExit(timeout);
    keys->release("Escape");
    return status;
}

// Reads the file as it is now. While the game runs, output it still holds in its own buffers is
// missing.
std::string GameSession::stderrText() const
{
    return readFile(dir / "korvandi.stderr");
}

std::string GameSession::stdoutText() const
{
    return readFile(dir / "korvandi.stdout");
}

RunResult runUntilExit(const fs::path& workDir, Ms timeout, GameOptions options)
{
    RunResult result;
    GameSession session(workDir, std::move(options));
    // Looks for the window directly instead of through waitForWindow(), because a run without one
    // is a normal result here. A window that opens and closes between two polls can go unnoticed.
    waitUntil(
        [&] {
            if (!result.windowAppeared && findWindowByTitle(session.x(), "Korvandi"))
                result.windowAppeared = true;
            return !session.process().running();
        },
        timeout, Ms(5));
    // Only fetches the status. For a game that is still running, `exit` stays nullopt even though
    // the game is then stopped, which tells the caller that it didn't end by itself.
    result.exit = session.process().waitExit(Ms(0));
    if (!result.exit)
        session.process().stop();
    // Read after the game has ended, so the text is complete.
    result.stderrText = session.stderrText();
    return result;
}

// Returns the path of the saved picture, or an empty path when the shot was invalid or couldn't be
// written.
fs::path saveFailureShot(const Screenshot& shot, const std::string& name)
{
    const fs::path file = fs::path(KORVANDI_E2E_ARTIFACTS) / (name + ".png");
    return shot.savePng(file) ? file : fs::path();
}

} // namespace e2e
