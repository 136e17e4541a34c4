// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace synth {

// The grid: every bar is 16 steps of a sixteenth note.
constexpr int kStepsPerBar = 16;

// A score line is one whitespace-separated token per step:
//   a note name with octave ("D5", "C#6", "Bb4") starts a note,
//   "-" holds the note before it one more step, "." is a rest.
// For chord-relative lines (bass, arpeggio) the note token is a degree of the
// chord sounding at that step: 1 root, 3 third, 5 fifth, 7 minor seventh,
// 8 octave.
// Drum lines are 16 characters per bar: k kick, s snare, h closed hat,
// o open hat, c crash, . nothing.
struct Section {
    std::string name;
    double leadDuty;                 // pulse width of the lead in this section
    std::vector<std::string> chords; // per bar: "Dm", or "Gm A" for two halves
    std::vector<std::string> lead;   // per bar: 16 tokens
    std::string bass;                // 16 degree tokens, repeated every bar
    std::string arp;                 // 16 degree tokens, or empty for none
    std::vector<std::string> drums;  // per bar: 16 characters
};

struct Score {
    int bpm;
    std::vector<Section> sections; // played in order, then the loop restarts
};

// The level-1 tune: "Dune Runner", D minor, A A' B.
const Score& level1Score();

// A note or chord-degree event on the grid.
struct Event {
    int step;   // from the start of the line
    int length; // in steps
    std::string token;
};

// Splits a line into events; throws std::invalid_argument on a "-" with no
// note to hold.
std::vector<Event> parseLine(const std::string& line);

// MIDI number of a note name such as "C#6" (C4 = 60); throws on bad input.
int noteMidi(const std::string& name);

struct Chord {
    int root; // pitch class, C = 0
    bool minor;
};

// "Dm", "Bb", "A", "F#m"; throws on bad input.
Chord parseChord(const std::string& name);

// Semitones above the root of a degree token ("1", "3", "5", "7", "8").
int degreeSemitones(const Chord& c, const std::string& degree);

} // namespace synth
