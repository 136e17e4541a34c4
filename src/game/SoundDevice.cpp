// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/SoundDevice.h"

#include <alc.h>

#include <cstdlib>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

#ifndef _WIN32
// ALSA's error handler type, snd_lib_error_handler_t: the game includes
// no ALSA header, as it never calls ALSA but for this.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

} // namespace

void quietSoundLibraries()
{
    if (std::getenv("ALSOFT_LOGLEVEL") != nullptr)
        return;
#ifdef _WIN32
    _putenv_s("ALSOFT_LOGLEVEL", "0");
#else
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    // OpenAL Soft opens this very library for its ALSA driver, and ALSA
    // keeps one error handler for all its callers; the handle stays open
    // for the game's life. Without ALSA there is nothing to quiet.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
        if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(ignoreAlsa);
    }
#endif
}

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
