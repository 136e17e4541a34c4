// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A private X server for one test, and the test's own connection to it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Xlib's own names (Window, Display, KeySym) are kept out of the tests'
// namespace; the few handles the harness passes around are plain integers.
struct _XDisplay;

namespace e2e {

class ChildProcess;

using XWindow = unsigned long;

// A private Xvfb on a display number it picks itself, plus our own client
// connection to it. Started with -noreset, so a client that disconnects
// doesn't reset the server under the next one.
class XServer {
public:
    // `screen` is Xvfb's screen geometry, such as "1280x1024x24".
    XServer(const std::filesystem::path& logDir, const std::string& screen);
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

} // namespace e2e
