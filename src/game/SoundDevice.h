// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// SFML 2.5 opens the default sound device for its first sound buffer or
// stream. Where it cannot, it says so, and every OpenAL call after that
// fails with a message of its own: the music's thread then spins through
// them, millions of lines a minute. So the game opens the device first,
// as SFML will, device and context, and closes it again; where that fails
// it makes no sound object at all.
//
// Why the default sound device cannot play, or the empty string.
std::string soundDeviceRefusal();

// OpenAL Soft and ALSA, which it loads, say on the error output why they
// cannot open a device: nine lines on a machine without a sound card,
// ahead of the game's own line that says so. Both keep quiet from here on,
// unless the player asks for OpenAL Soft's log (ALSOFT_LOGLEVEL), which
// then gets ALSA's too. It changes the environment, so it comes before the
// game starts a thread.
void quietSoundLibraries();
