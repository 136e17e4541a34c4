// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Keyboard.h"

#include "XServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace e2e {

// Turns key names into XTest events on the server's display and keeps the names that went down in
// a set, so that the destructor can let go of whatever is left. HeldKeys builds on this: it
// presses its list when constructed and hands it back reversed.
Keyboard::Keyboard(XServer& x) : server(&x) {}

Keyboard::~Keyboard()
{
    releaseAll();
}

unsigned Keyboard::keycode(const std::string& key) const
{
    const KeySym symbol = XStringToKeysym(key.c_str());
    if (symbol == NoSymbol)
        throw std::invalid_argument("no key named " + key);
    // The code names a physical key and no modifier is pressed with it, so "X" and "x" give the
    // same key.
    const KeyCode code = XKeysymToKeycode(server->display(), symbol);
    if (code == 0)
        throw std::invalid_argument("the server's keymap has no key " + key);
    return code;
}

void Keyboard::press(const std::string& key)
{
    XTestFakeKeyEvent(server->display(), keycode(key), True, CurrentTime);
    // The fake event is only queued until XSync sends it and waits for the server, so the keymap
    // has changed on return.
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
    // Passes a copy, because release() erases from `down` as it goes.
    release(std::vector<std::string>(down.begin(), down.end()));
}

void Keyboard::tap(const std::string& key, Ms hold)
{
    press(key);
    sleepFor(hold);
    release(key);
}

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
    if (!keys.empty())
        keyboard->release(std::vector<std::string>(keys.rbegin(), keys.rend()));
    // An empty list makes a second call, such as the destructor's, do nothing.
    keys.clear();
}

} // namespace e2e
