// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/SoundDevice.h"

#include <alc.h>

std::string soundDeviceRefusal()
{
    // OpenAL's error codes say little here (OpenAL Soft 1.19 reports a
    // missing device as out of memory); its own log names the cause.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
        return "the default sound device cannot be opened";
    ALCcontext* context = alcCreateContext(device, nullptr);
    const bool plays = context != nullptr;
    if (plays)
        alcDestroyContext(context);
    alcCloseDevice(device);
    return plays ? "" : "the default sound device cannot play (OpenAL makes no context on it)";
}
