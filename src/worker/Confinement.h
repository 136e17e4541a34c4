// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// What a decoder worker does to itself before it reads a byte of a file,
// with what the game set up when it started it. Why it could not, or the
// empty string: a worker that cannot be confined decodes nothing.
//
// On Linux (ConfinementLinux) the kernel enforces all of it: no new
// privileges, every descriptor closed but its channel, an address space of
// at most mostWorkerAddressSpace and no core file, and a seccomp filter
// that kills it on any system call but those of its channel, its memory,
// futexes, clocks and its end. A file that takes a worker over can open no
// file, make no socket and start no program.
//
// On Windows (ConfinementWindows, WorkerProcessWindows) the worker runs in
// a Job Object (at most mostWorkerCommit committed, one process, killed
// with the game, no error dialog), on a desktop of its own, and, once it
// has dropped the token it started on, on a lockdown token: its user and
// every group deny-only, restricted to the NULL SID, no privileges,
// untrusted integrity. It gives up dynamic code, extension points and
// DLLs from the network or of low integrity. Windows then lets it open no
// file, socket or desktop and start no program; there is no filter of
// system calls. Wine 8 enforces none of the token, the integrity level,
// the memory bound, the limit of one process nor the mitigations, and
// starts the worker on its desktop but lets it open the player's: under
// Wine a worker taken over could read the player's files and use the
// network. What holds there is the job's end with the game and what the
// game does: the deadline, the kill of the worker's job, and the check of
// every answer.
std::string confineDecoder();

// What a worker does first of all: it ties its life to the game's, whose
// process id the game gives it as its one argument. False when the game
// has gone already, or the argument names another: the worker ends then.
bool endsWithGame(const char* gameProcess);
