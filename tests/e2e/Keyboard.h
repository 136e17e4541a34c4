// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The player's keys, pressed on the test's X server.

#include "Waiting.h"

#include <set>
#include <string>
#include <vector>

namespace e2e {

class XServer;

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

} // namespace e2e
