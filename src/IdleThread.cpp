// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "IdleThread.h"

#include <pthread.h>
#include <sched.h>

namespace resource {

// Lowers a running thread's scheduling through its native handle, so it must be called before
// detach(), after which the handle no longer names the thread.
void leaveToIdleTime(std::thread& thread)
{
    sched_param lowest{};
#ifdef SCHED_IDLE
    const int policy = SCHED_IDLE;
#else
    const int policy = SCHED_OTHER;
    lowest.sched_priority = sched_get_priority_min(SCHED_OTHER);
#endif
    pthread_setschedparam(thread.native_handle(), policy, &lowest);
}

} // namespace resource
