// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "XServer.h"

#include "ChildProcess.h"
#include "TestFiles.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace e2e {

namespace {

// Starts a private Xvfb, connects to it and keeps one shared-memory segment for reading frames
// back. The constructor learns the display number through a pipe before it can connect. Protocol
// errors are gathered in this list, shared by the whole process, where Xlib's default handler
// would end the program; takeErrors hands them over and empties it. sharedPixels relies on the
// same list to find out whether the server accepted a segment.
std::vector<std::string> xErrors;

// Xlib calls this while it is reading from the connection, so it must only note the error and send
// no requests.
int recordXError(Display* display, XErrorEvent* event)
{
    char text[256] = {0};
    XGetErrorText(display, event->error_code, text, sizeof text);
    xErrors.push_back(std::string(text) + " (request " + std::to_string(event->request_code) + ")");
    return 0;
}

} // namespace

XServer::XServer(const std::filesystem::path& logDir, const std::string& screen)
{
    // XGetImage refuses to read a window that hangs over the screen's edge,
    // so every test also checks that the game's window lies on the screen.
    int fds[2];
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
    // With our copy of the write end closed, a server that dies early shows as end of file instead
    // of using up the whole deadline.
    close(fds[1]);

    // Xvfb writes the display number it took, then a newline, once it
    // accepts connections.
    std::string number;
    const auto deadline = SteadyClock::now() + Ms(15000);
    // The number may arrive in pieces, so only the newline ends it; polling for 100 ms at a time
    // keeps the deadline in force.
    while (number.find('\n') == std::string::npos && SteadyClock::now() < deadline) {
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
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not report a display number; its log: " + readFile(logDir / "xvfb.stderr"));
    name = ":" + number.substr(0, number.find('\n'));

    XSetErrorHandler(recordXError);
    connection = XOpenDisplay(name.c_str());
    if (connection == nullptr)
        throw std::runtime_error("cannot connect to Xvfb on " + name);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(connection, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("Xvfb on " + name + " has no XTEST extension");
    if (!XDamageQueryExtension(connection, &eventBase, &errorBase) || !XDamageQueryVersion(connection, &major, &minor))
        throw std::runtime_error("Xvfb on " + name + " has no DAMAGE extension");
    // eventBase holds DAMAGE's base here, the second query having overwritten XTEST's.
    damageEvent = eventBase + XDamageNotify;
}

XServer::~XServer()
{
    if (connection != nullptr) {
        releaseShared();
        XCloseDisplay(connection);
    }
    // The server goes last: Xlib ends the process when it finds its connection broken.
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
    // Waits until the server has handled the detach before the memory is unmapped here.
    XSync(connection, False);
    shmdt(segment);
    segment = nullptr;
    segmentBytes = 0;
}

void* XServer::sharedPixels(std::size_t bytes)
{
    if (!shmTried) {
        shmTried = true;
        shmAvailable = XShmQueryExtension(connection) != 0;
    }
    if (!shmAvailable)
        return nullptr;
    // A segment that is large enough is reused; a larger request replaces it, and pointers
    // returned earlier then no longer hold.
    if (segment != nullptr && segmentBytes >= bytes)
        return segment;
    releaseShared();
    // The minimum is 6553600 bytes, so an 800 x 800 frame at 4 bytes a pixel (2560000) leaves room
    // to grow without a new segment.
    const std::size_t size = std::max<std::size_t>(bytes, 1280 * 1280 * 4);
    shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0) {
        shmAvailable = false;
        return nullptr;
    }
    void* address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmId, IPC_RMID, nullptr);
        shmAvailable = false;
        return nullptr;
    }
    XShmSegmentInfo info{};
    info.shmid = shmId;
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = False;
    // A true result only means the request was sent. A refusal comes back later as an X error, so
    // the sync must precede both the removal and the check.
    const bool attached = XShmAttach(connection, &info) != 0;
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

std::vector<std::string> XServer::takeErrors()
{
    // Errors arrive asynchronously; the round trip brings in those of all requests sent so far.
    XSync(connection, False);
    std::vector<std::string> taken;
    taken.swap(xErrors);
    return taken;
}

} // namespace e2e
