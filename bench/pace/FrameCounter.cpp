// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into a program to count the frames it shows without touching
// its code: SFML shows every frame through glXSwapBuffers, which it imports
// from libGL, so a definition here comes first and forwards to the real one.
// Without KORVANDI_FRAME_COUNTER it only forwards.

#include "FrameCounter.h"
#include "SharedCounter.h"

#include <GL/glx.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

SharedCounter openCounter()
{
    const char* file = std::getenv(frameCounterVariable);
    return file != nullptr && *file != '\0' ? SharedCounter::open(file) : SharedCounter();
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static SharedCounter frames = openCounter();
    if (real != nullptr)
        real(display, drawable);
    frames.increment();
}
