// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "GameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstring>
#include <vector>

namespace e2e {

// Looks at one window through the X connection: finds it by title, reads its state and pixels, and
// sends it focus, size and close requests. Nothing about the window is cached, so each call asks
// the server again and copes with a window that has vanished meanwhile. Such a failure also leaves
// an X error behind, which the methods discard with takeErrors() so that it can't be mistaken for
// the failure of a later request. capture() is the one that also uses that list to decide, when it
// tries shared memory before the plain socket.
GameWindow::GameWindow(XServer& x, XWindow id) : server(&x), window(id) {}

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
    // IsViewable needs the window and its ancestors to be mapped, so this is stricter than
    // exists().
    return ok && attributes.map_state == IsViewable;
}

Box GameWindow::geometry() const
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(server->display(), window, &attributes) == 0) {
        server->takeErrors();
        return {};
    }
    // The origin is the window's own corner, not its place on the screen, so captures use window
    // coordinates.
    return {0, 0, attributes.width, attributes.height};
}

namespace {

std::string windowTitle(Display* display, Window window)
{
    std::string title;
    char* name = nullptr;
    // XFetchName reads WM_NAME and fails when that isn't plain STRING text; the UTF-8 property
    // below is the fallback.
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
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. A missing
    // property gives Success with a null value, and the title stays empty.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &value) ==
            Success &&
        value != nullptr) {
        title.assign(reinterpret_cast<char*>(value), items);
        XFree(value);
    }
    return title;
}

// Walks the tree depth first and returns the first match. The parent's own title is not compared,
// only those below it.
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
        // A hidden window is skipped with its whole subtree, since nothing under an unmapped
        // window can be viewable. A window destroyed since XQueryTree is skipped too.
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

Screenshot GameWindow::capture(Box area) const
{
    // The server refuses to read beyond the window, so the area is cut to the current size first.
    area = area.clippedTo(geometry());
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
            // Both signs of failure count: the call's own result and an error that arrives
            // afterwards. Either way the image is given up and XGetImage below has its turn.
            if (image != nullptr && XShmGetImage(display, window, image, area.left, area.top, AllPlanes) != 0 &&
                server->takeErrors().empty()) {
                shared = true;
            } else if (image != nullptr) {
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        }
    }
    if (image == nullptr)
        image = XGetImage(display, window, area.left, area.top, width, height, AllPlanes, ZPixmap);
    server->takeErrors();
    if (image == nullptr)
        return {};

    std::vector<Rgb> pixels(static_cast<std::size_t>(area.width()) * area.height());
    // In this layout the bytes lie as blue, green, red and padding, so they can be picked directly
    // instead of calling XGetPixel for each pixel.
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff;
    // Counts the zero bits below a mask: 0xff00 gives 8. The test for 0 keeps an empty mask from
    // looping forever.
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
        // Rows are stepped by bytes_per_line because the server may pad them beyond the pixels'
        // own width.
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
    // With an empty event mask the server delivers the message to the client that created the
    // window. It is a request only: the window is still there when this returns.
    XSendEvent(display, window, False, NoEventMask, &event);
    server->takeErrors();
}

} // namespace e2e
