// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: CC-BY-SA-4.0

#include "score.h"

#include <sstream>
#include <stdexcept>

namespace synth {

namespace {

// Holds the tune as text and supplies the parsers that turn its tokens into numbers. parseLine
// only groups tokens into timed events and leaves their meaning to the caller, which passes them
// to noteMidi for the lead or to degreeSemitones, with a chord from parseChord, for bass and
// arpeggio. Tokens that do not parse throw std::invalid_argument.
std::vector<std::string> repeat(const std::string& s, int n)
{
    return std::vector<std::string>(n, s);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The motif: a rising D minor arpeggio that leaps to the octave and falls
// back; bar 3 answers it a step lower over C.
const char* const kMotif = "D5 . D5 F5 A5 . D6 - - . C6 . A5 - - .";
const char* const kMotifLow = "C5 . C5 E5 G5 . C6 - - . Bb5 . G5 - - .";
// Over A the b9 (Bb) and the raised third (C#) give the desert colour.
const char* const kTurnA = "A5 Bb5 A5 G5 E5 . C#5 . E5 - - - . . . .";

// Builds three sections of eight bars, 384 steps in all. In each section chords, lead and drums
// need one entry per bar, or renderMusic throws.
Score makeLevel1()
{
    Score s;
    // The tempo must give a whole number of samples per step. At 22050 Hz, 135 gives 2450, while
    // 130 would give about 2544.2 and be refused by stepSamples.
    s.bpm = 135;

    // Each groove is one bar and must keep exactly 16 characters, dots included.
    const std::string grooveA = "k.h.s.h.k.hks.h.";
    const std::string grooveA2 = "k.hhs.h.k.hks.ho";
    const std::string grooveB = "k.h.s.hkk.h.s.ho";

    // The score keeps its bar-per-line layout.
    // clang-format off
    s.sections.push_back(Section{
        "A", 0.25,
        {"Dm", "Bb", "C", "A", "Dm", "Bb", "Gm A", "Dm"},
        {kMotif,
         "Bb5 . A5 . F5 - - . D5 . F5 . G5 - F5 -",
         kMotifLow,
         kTurnA,
         kMotif,
         "D6 . C6 . Bb5 - A5 - F5 - - . D5 . F5 .",
         "G5 . Bb5 . D6 - C6 Bb5 A5 . C#6 . E6 . C#6 .",
         "D6 - - - - - - . A5 . F5 . D5 - - ."},
        "1 - . 1 8 . 1 . 1 - . 1 8 . 5 .",
        "",
        concat(repeat(grooveA, 7), {"k.h.s.h.k.h.sss."})});

    // Keeps the first six chords of the section before, then ends on Gm and C, which lead into the
    // F that opens the next section. The arpeggio enters here.
    s.sections.push_back(Section{
        "A'", 0.25,
        {"Dm", "Bb", "C", "A", "Dm", "Bb", "Gm", "C"},
        {kMotif,
         "Bb5 . A5 Bb5 D6 . Bb5 . F5 - - . G5 . A5 .",
         kMotifLow,
         "A5 Bb5 A5 G5 E5 . C#5 . E5 . G5 . Bb5 . A5 .",
         "D5 . D5 F5 A5 . D6 - - . E6 . F6 - E6 D6",
         "D6 - - . C6 . Bb5 - A5 - F5 - G5 - A5 -",
         "Bb5 - - . A5 . G5 - - . F5 . G5 - A5 -",
         "Bb5 - - . G5 . E5 - - . C5 . E5 . G5 ."},
        "1 - . 1 8 . 1 . 1 - . 1 8 . 5 .",
        "1 3 5 8 5 3 1 3 5 8 5 3 1 3 5 3",
        concat(repeat(grooveA2, 7), {"k.h.s.h.k.s.ssss"})});

    // The last bar's A chord leads back to the Dm of the first bar when the loop restarts.
    s.sections.push_back(Section{
        "B", 0.5,
        {"F", "C", "Gm", "Dm", "Bb", "F", "Gm", "A"},
        {"A5 - - . A5 . C6 - - . A5 . F5 - G5 -",
         "G5 - - . G5 . C6 - - . G5 . E5 - F5 -",
         "G5 - - . Bb5 . D6 - - . C6 . Bb5 - A5 -",
         "A5 - - - - - - . F5 . A5 . D6 - - .",
         "D6 - - . D6 . F6 - - . D6 . Bb5 - C6 -",
         "C6 - - . A5 . F5 - - . A5 . C6 - D6 -",
         "Bb5 - - . A5 . G5 - - . Bb5 . D6 - - .",
         "C#6 - - . A5 . E5 . C#5 . E5 . A5 . . ."},
        "1 . 8 . 1 . 8 . 1 . 8 . 5 . 8 .",
        "1 5 8 5 3 5 8 5 1 5 8 5 3 5 8 .",
        concat(concat({"c.h.s.hkk.h.s.ho"}, repeat(grooveB, 6)), {"k.h.s.h.s.ssss.."})});
    // clang-format on
    return s;
}

} // namespace

const Score& level1Score()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Score score = makeLevel1();
    return score;
}

// Each token takes one step, so "D5 . F5 - -" gives D5 at step 0 with length 1 and F5 at step 2
// with length 3.
std::vector<Event> parseLine(const std::string& line)
{
    std::vector<Event> events;
    std::istringstream in(line);
    std::string tok;
    int step = 0;
    bool holding = false; // the last token was a note or a hold
    while (in >> tok) {
        if (tok == "-") {
            // A hold is refused at the start of a line and after a rest. The check also ensures
            // that events is not empty when back() is used below.
            if (!holding)
                throw std::invalid_argument("'-' with no note to hold at step " + std::to_string(step));
            ++events.back().length;
        } else if (tok == ".") {
            holding = false;
        } else {
            events.push_back(Event{step, 1, tok});
            holding = true;
        }
        ++step;
    }
    return events;
}

namespace {

// Reads a letter and an optional accidental; returns the pitch class and
// advances pos.
int pitchClass(const std::string& s, std::size_t& pos)
{
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (pos >= s.size() || s[pos] < 'A' || s[pos] > 'G')
        throw std::invalid_argument("bad note name: " + s);
    // Indexed by letter from A, which the range check above keeps within the seven entries.
    int pc = base[s[pos] - 'A'];
    ++pos;
    if (pos < s.size() && s[pos] == '#') {
        ++pc;
        ++pos;
    } else if (pos < s.size() && s[pos] == 'b') {
        --pc;
        ++pos;
    }
    // Brings the accidentals at the edges back into 0 to 11: Cb gives -1 and becomes 11, B# gives
    // 12 and becomes 0.
    return (pc + 12) % 12;
}

} // namespace

int noteMidi(const std::string& name)
{
    std::size_t pos = 0;
    const int pc = pitchClass(name, pos);
    // Exactly one character, the octave digit, must remain. The length is tested first, so
    // name[pos] is read only when it exists.
    if (pos + 1 != name.size() || name[pos] < '0' || name[pos] > '8')
        throw std::invalid_argument("bad note name: " + name);
    // Octave 0 starts at 12, hence the + 1: D5 gives 12 * 6 + 2 = 74.
    return 12 * (name[pos] - '0' + 1) + pc;
}

Chord parseChord(const std::string& name)
{
    std::size_t pos = 0;
    // pitchClass moves pos past the root and its accidental, so in "F#m" the next character read
    // is the "m".
    Chord c{pitchClass(name, pos), false};
    if (pos < name.size() && name[pos] == 'm') {
        c.minor = true;
        ++pos;
    }
    // Anything left over is an error, so "Dm7" throws instead of being read as Dm.
    if (pos != name.size())
        throw std::invalid_argument("bad chord: " + name);
    return c;
}

int degreeSemitones(const Chord& c, const std::string& degree)
{
    if (degree == "1")
        return 0;
    // The third is the only degree that depends on the chord's quality.
    if (degree == "3")
        return c.minor ? 3 : 4;
    if (degree == "5")
        return 7;
    // A minor seventh over major chords too.
    if (degree == "7")
        return 10;
    if (degree == "8")
        return 12;
    throw std::invalid_argument("bad degree: " + degree);
}

} // namespace synth
