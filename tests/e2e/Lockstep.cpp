// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Lockstep.h"

#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace e2e {

Lockstep::Lockstep(GameSession& s, Ms window) : session(&s), length(window)
{
    session->window();
    XGrabServer(session->x().display());
    XSync(session->x().display(), False);
}

Lockstep::~Lockstep()
{
    XUngrabServer(session->x().display());
    XSync(session->x().display(), False);
}

Screenshot Lockstep::next()
{
    Display* display = session->x().display();
    XUngrabServer(display);
    // Moves the pointer by nothing, once the window's time has passed; the
    // server answers the game meanwhile.
    XTestFakeRelativeMotionEvent(display, 0, 0, static_cast<unsigned long>(length.count()));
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

} // namespace e2e
