// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// What a decoder worker does to itself before it reads a byte of a file:
// it keeps only its channel to the game, bounds its own memory, and gives
// up every system call decoding does not need, so that a file that takes
// over a decoder can neither reach the player's files nor the network, nor
// start a program. Why it could not, or the empty string: a worker that
// cannot be confined decodes nothing.
std::string confineDecoder();

// What a worker does first of all: it ties its life to the game's, whose
// process id the game gives it as its one argument. False when the game
// has gone already, or the argument names another: the worker ends then.
bool endsWithGame(const char* gameProcess);
