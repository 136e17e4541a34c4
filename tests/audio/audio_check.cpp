// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvandi-audio-check: checks the committed audio files for faults a player
// would hear or the loader would trip on.
//
//   korvandi-audio-check music FILE      format, 30-60 s, not silent, headroom,
//                                        no DC, a click-free loop join
//   korvandi-audio-check effect FILE...  format, 0.1-0.5 s, not silent,
//                                        headroom, starts and ends at zero
//   korvandi-audio-check self-test       feeds the checks broken files and
//                                        fails unless each is caught

#include "TestFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kPi = 3.14159265358979323846;

// Filled only by a successful parseWav, which guarantees a non-zero rate and at least one sample.
// The measuring functions below rely on both: they divide by the rate or the sample count and take
// front() and back() unchecked.
struct Wav {
    int rate = 0;
    std::vector<std::int16_t> samples;
};

// Limits, in 16-bit sample units (full scale 32767).
constexpr double kHeadroomPeak = 0.95 * 32767; // above this counts as clipping
constexpr int kNearZero = 300;                 // ends of a loop or an effect
constexpr double kMaxDc = 200;                 // mean of the music
constexpr double kSilentRms = 300;             // about -40 dBFS over one second
constexpr double kEffectMinRms = 1000;         // about -30 dBFS

// Reads an unsigned little-endian number of n bytes, 4 at most, by starting at its highest byte
// and shifting down to the lowest: 44 AC 00 00 gives 0xAC44, 44100. Nothing is bounds-checked
// here, so the caller must know that at + n lies within the file.
std::uint32_t le(const Bytes& b, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

bool tagAt(const Bytes& b, std::size_t at, const char* tag)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(tag[i]))
            return false;
    return true;
}

// Accepts only the canonical layout: RIFF, WAVE, a 16-byte PCM "fmt " chunk
// (mono, 16 bit, 22050 or 44100 Hz) and then "data" filling the rest.
// Returns an empty string, or what is wrong.
std::string parseWav(const Bytes& b, Wav& out)
{
    // 44 bytes of header and one 2-byte sample. This has to come first: every fixed offset read
    // below, up to byte 43, depends on it.
    if (b.size() < 46)
        return "shorter than a header and one sample";
    if (!tagAt(b, 0, "RIFF") || !tagAt(b, 8, "WAVE"))
        return "not RIFF/WAVE";
    // The RIFF size counts what follows the tag and the size field themselves, hence 8 less than
    // the file.
    if (le(b, 4, 4) != b.size() - 8)
        return "RIFF size does not match the file size";
    if (!tagAt(b, 12, "fmt "))
        return "first chunk is not \"fmt \"";
    // With exactly 16 bytes here the next chunk must start at 12 + 8 + 16 = 36, which is what lets
    // the rest be read at fixed offsets.
    if (le(b, 16, 4) != 16)
        return "fmt chunk is not 16 bytes";
    const std::uint32_t rate = le(b, 24, 4);
    if (le(b, 20, 2) != 1)
        return "not PCM";
    if (le(b, 22, 2) != 1)
        return "not mono";
    if (rate != 22050 && rate != 44100)
        return "sample rate is neither 22050 nor 44100";
    if (le(b, 34, 2) != 16)
        return "not 16 bits per sample";
    // One mono 16-bit frame is 2 bytes, so 22050 Hz must claim 44100 bytes a second.
    if (le(b, 32, 2) != 2 || le(b, 28, 4) != rate * 2)
        return "block align or byte rate inconsistent with mono 16 bit";
    if (!tagAt(b, 36, "data"))
        return "\"data\" does not follow \"fmt \"";
    const std::uint32_t dataBytes = le(b, 40, 4);
    // Data must run to the last byte, so a trailing chunk is refused too. An odd count is refused
    // because the loop below takes two bytes at a time and would read past the end on the last
    // step.
    if (dataBytes != b.size() - 44 || dataBytes % 2 != 0)
        return "data size does not match the file";
    // The result is written only once every check has passed; on an error the caller's Wav is left
    // as it was.
    out.rate = static_cast<int>(rate);
    out.samples.clear();
    for (std::size_t i = 44; i < b.size(); i += 2)
        out.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
    return "";
}

double seconds(const Wav& w)
{
    return static_cast<double>(w.samples.size()) / w.rate;
}

// Root mean square of the samples from `from` up to but not including `to`, which must not exceed
// the sample count. An empty range gives 0 instead of dividing by zero.
double rms(const Wav& w, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(w.samples[i]) * w.samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Samples are widened to double before the sign is dropped, so -32768 counts as 32768, a value 16
// bits could not hold.
double peak(const Wav& w)
{
    double p = 0;
    for (std::int16_t s : w.samples)
        p = std::fabs(static_cast<double>(s)) > p ? std::fabs(static_cast<double>(s)) : p;
    return p;
}

double mean(const Wav& w)
{
    double sum = 0;
    for (std::int16_t s : w.samples)
        sum += s;
    return sum / static_cast<double>(w.samples.size());
}

using Faults = std::vector<std::string>;

void checkLevel(const Wav& w, Faults& f)
{
    if (peak(w) > kHeadroomPeak)
        f.push_back("clipping: peak " + std::to_string(static_cast<int>(peak(w))) + " leaves no headroom");
}

// Collects every fault instead of stopping at the first, so one run tells all that is wrong with a
// track. Expects a Wav that parseWav accepted.
Faults musicFaults(const Wav& w)
{
    Faults f;
    const double len = seconds(w);
    if (len < 30.0 || len > 60.0)
        f.push_back("length " + std::to_string(len) + " s is outside 30-60 s");
    checkLevel(w, f);
    const std::size_t second = static_cast<std::size_t>(w.rate);
    // Windows of one second, starting every half second: at 22050 Hz they begin at samples 0,
    // 11025, 22050 and so on. The overlap means that a gap of a second and a half holds a whole
    // window wherever it starts. Only full windows are measured.
    for (std::size_t at = 0; at + second <= w.samples.size(); at += second / 2)
        if (rms(w, at, at + second) < kSilentRms) {
            f.push_back("silent around " + std::to_string(at / second) + " s");
            // One message is enough; a long gap would otherwise be reported for each window in it.
            break;
        }
    if (std::fabs(mean(w)) > kMaxDc)
        f.push_back("DC offset " + std::to_string(mean(w)));
    const int first = w.samples.front();
    const int last = w.samples.back();
    // The last sample is followed by the first when the track loops, so the step between them
    // counts as well as their levels: ends of 250 and -250 are each near zero, yet jump by 500 and
    // fail.
    if (std::abs(first) > kNearZero || std::abs(last) > kNearZero || std::abs(last - first) > kNearZero)
        f.push_back("loop join clicks: last " + std::to_string(last) + ", first " + std::to_string(first));
    return f;
}

// Unlike music, an effect is measured for loudness as a whole, and its two ends are judged
// separately since they never join.
Faults effectFaults(const Wav& w)
{
    Faults f;
    const double len = seconds(w);
    if (len < 0.1 || len > 0.5)
        f.push_back("length " + std::to_string(len) + " s is outside 0.1-0.5 s");
    checkLevel(w, f);
    if (rms(w, 0, w.samples.size()) < kEffectMinRms)
        f.push_back("silent");
    if (std::abs(w.samples.front()) > kNearZero || std::abs(w.samples.back()) > kNearZero)
        f.push_back("clicks: starts at " + std::to_string(w.samples.front()) + ", ends at " +
                    std::to_string(w.samples.back()));
    return f;
}

Faults checkFile(const Bytes& b, bool music)
{
    Wav w;
    const std::string err = parseWav(b, w);
    // A format fault is reported alone: without a parsed rate and samples the other checks have
    // nothing to measure.
    if (!err.empty())
        return {"format: " + err};
    return music ? musicFaults(w) : effectFaults(w);
}

// ---- self-test material -------------------------------------------------

void tag(Bytes& b, const char* t)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(t[i]));
}

// Writes the one layout parseWav accepts, in the same field order, with sizes that match the
// samples. The rate is not checked, which lets a case ask for a file at 16000 Hz.
Bytes encode(const std::vector<std::int16_t>& s, int rate = 22050)
{
    Bytes b;
    const auto data = static_cast<std::uint32_t>(s.size() * 2);
    tag(b, "RIFF");
    // After the RIFF size come 4 bytes of WAVE, 24 of the fmt chunk and 8 of the data chunk's
    // header: 36, plus the samples.
    putLittleEndian(b, 36 + data, 4);
    tag(b, "WAVE");
    tag(b, "fmt ");
    putLittleEndian(b, 16, 4);
    putLittleEndian(b, 1, 2);
    putLittleEndian(b, 1, 2);
    putLittleEndian(b, static_cast<std::uint32_t>(rate), 4);
    putLittleEndian(b, static_cast<std::uint32_t>(rate) * 2, 4);
    putLittleEndian(b, 2, 2);
    putLittleEndian(b, 16, 2);
    tag(b, "data");
    putLittleEndian(b, data, 4);
    for (std::int16_t v : s)
        putLittleEndian(b, static_cast<std::uint16_t>(v), 2);
    return b;
}

// A sine that loops seamlessly: a whole number of 200-sample periods.
std::vector<std::int16_t> loopTone(double secs)
{
    // Integer division drops the unfinished period: 31 s is 683550 samples, cut to 683400, still
    // just over the 30 s limit.
    const std::size_t n = static_cast<std::size_t>(secs * 22050) / 200 * 200;
    std::vector<std::int16_t> s(n);
    // The last sample, at 199 of 200, is about -126 and the next loop starts at 0, well within
    // kNearZero. The amplitude of 4000 gives an RMS near 2828, far from both silence and clipping.
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(std::lround(4000 * std::sin(2 * kPi * static_cast<double>(i % 200) / 200)));
    return s;
}

// A 441 Hz beep under a half-sine envelope: zero at both ends.
std::vector<std::int16_t> beep(double secs)
{
    const std::size_t n = static_cast<std::size_t>(secs * 22050);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The envelope is 0 at the first sample and almost 0 at the last, so the cut there makes
        // no click whatever phase the beep has reached.
        const double env = std::sin(kPi * static_cast<double>(i) / static_cast<double>(n));
        s[i] = static_cast<std::int16_t>(
            std::lround(20000 * env * std::sin(2 * kPi * 441.0 * static_cast<double>(i) / 22050)));
    }
    return s;
}

// `music` chooses which set of checks runs. The file is built by `make` only when its case is
// reached.
struct Case {
    const char* name;
    bool music;
    std::function<Bytes()> make;
    const char* expect; // a word the fault list must contain; "" = no fault
};

// Runs checkFile on generated files, good ones as well as broken: a checker that refused
// everything would fail here just as one that missed a fault. Returns the process's exit status.
int selfTest()
{
    // These helpers return a function that builds the file later, after the helper's own arguments
    // are gone, so the edit is captured by value.
    auto music = [](std::function<void(std::vector<std::int16_t>&)> edit) {
        return [edit] {
            std::vector<std::int16_t> s = loopTone(31);
            edit(s);
            return encode(s);
        };
    };
    auto effect = [](double secs, std::function<void(std::vector<std::int16_t>&)> edit) {
        return [secs, edit] {
            std::vector<std::int16_t> s = beep(secs);
            edit(s);
            return encode(s);
        };
    };
    auto same = [](std::vector<std::int16_t>&) {};
    // Overwrites one 16-bit header field of a good file, low byte first, leaving all other fields
    // as they were. The offsets used below are those parseWav reads: 20 the format tag, 22 the
    // channels, 34 the bits per sample.
    auto patchU16 = [](std::size_t at, std::uint16_t v) {
        return [at, v] {
            Bytes b = encode(loopTone(31));
            b[at] = static_cast<std::uint8_t>(v & 0xff);
            b[at + 1] = static_cast<std::uint8_t>(v >> 8);
            return b;
        };
    };

    const std::vector<Case> cases = {
        {"good loop", true, music(same), ""},
        {"good effect", false, effect(0.2, same), ""},
        {"data chunk before fmt", true,
         [] {
             Bytes b = encode(loopTone(31));
             // Keeps the 12-byte RIFF header, then puts the data chunk from byte 36 ahead of the
             // 24-byte fmt chunk. The total size is unchanged, so the RIFF size still matches and
             // the chunk order is what gets refused.
             Bytes swapped(b.begin(), b.begin() + 12);
             swapped.insert(swapped.end(), b.begin() + 36, b.end());
             swapped.insert(swapped.end(), b.begin() + 12, b.begin() + 36);
             return swapped;
         },
         "format"},
        {"stereo", true, patchU16(22, 2), "format"},
        {"8-bit", true, patchU16(34, 8), "format"},
        {"not PCM", true, patchU16(20, 3), "format"},
        {"odd sample rate", true, [] { return encode(loopTone(31), 16000); }, "format"},
        {"truncated data", true,
         [] {
             Bytes b = encode(loopTone(31));
             // The sizes in the header still describe the longer file.
             b.resize(b.size() - 100);
             return b;
         },
         "format"},
        {"20 s of music", true, [] { return encode(loopTone(20)); }, "length"},
        {"61 s of music", true, [] { return encode(loopTone(61)); }, "length"},
        {"one clipped sample", true, music([](auto& s) { s[s.size() / 2] = 32767; }), "clipping"},
        {"a negative full-scale sample", true, music([](auto& s) { s[1000] = -32768; }), "clipping"},
        {"three silent seconds", true, music([](auto& s) {
             for (std::size_t i = 10 * 22050; i < 13 * 22050; ++i)
                 s[i] = 0;
         }),
         "silent"},
        {"DC offset", true, music([](auto& s) {
             // The tone now peaks at 5500, clear of clipping, but both ends lie above kNearZero,
             // so a loop fault is reported beside the DC one. The case passes because only its
             // expected word is looked for.
             for (auto& v : s)
                 v = static_cast<std::int16_t>(v + 1500);
         }),
         "DC"},
        {"loop ends high", true, music([](auto& s) { s.back() = 5000; }), "loop"},
        {"loop starts high", true, music([](auto& s) { s.front() = 2000; }), "loop"},
        {"0.8 s effect", false, effect(0.8, same), "length"},
        {"effect cut off at its end", false, effect(0.2, [](auto& s) { s.back() = 8000; }), "clicks"},
        {"silent effect", false,
         effect(0.2,
                [](auto& s) {
                    // Brings the peak from 20000 to about 200 while the ends stay near zero, so
                    // loudness is what fails.
                    for (auto& v : s)
                        v = static_cast<std::int16_t>(v / 100);
                }),
         "silent"},
        {"clipped effect", false, effect(0.2, [](auto& s) { s[100] = 32767; }), "clipping"},
    };

    int failed = 0;
    for (const Case& c : cases) {
        const Faults f = checkFile(c.make(), c.music);
        bool ok;
        if (*c.expect == '\0') {
            // A good file must give no fault at all; for a broken one, a single fault holding the
            // expected word is enough and others may accompany it.
            ok = f.empty();
        } else {
            ok = false;
            for (const std::string& s : f)
                ok = ok || s.find(c.expect) != std::string::npos;
        }
        std::cout << (ok ? "ok   " : "FAIL ") << c.name;
        for (const std::string& s : f)
            std::cout << " [" << s << "]";
        std::cout << "\n";
        failed += ok ? 0 : 1;
    }
    std::cout << (cases.size() - static_cast<std::size_t>(failed)) << " of " << cases.size()
              << " checker cases behaved\n";
    return failed == 0 ? 0 : 1;
}

} // namespace

// Exit status: 0 when everything passed, 1 when a file or a self-test case failed, 2 for wrong
// usage.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "self-test" && argc == 2)
        return selfTest();
    // Music takes exactly one file, effect one or more. A self-test given further arguments ends
    // up here too.
    if ((mode != "music" && mode != "effect") || argc < 3 || (mode == "music" && argc != 3)) {
        std::cerr << "usage: korvandi-audio-check music FILE | effect FILE... | self-test\n";
        return 2;
    }
    int bad = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cout << "FAIL " << argv[i] << ": cannot be read\n";
            ++bad;
            // An unreadable file counts as a failure, but the remaining ones are still checked.
            continue;
        }
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Faults f = checkFile(b, mode == "music");
        std::cout << (f.empty() ? "ok   " : "FAIL ") << argv[i] << "\n";
        Wav w;
        // Parsed again because checkFile keeps its Wav to itself. The measurements are printed for
        // faulty files too, as long as they parse; otherwise there are no samples to take them
        // from.
        if (parseWav(b, w).empty())
            std::cout << "     " << seconds(w) << " s at " << w.rate << " Hz, peak " << peak(w) << ", RMS "
                      << rms(w, 0, w.samples.size()) << ", mean " << mean(w) << ", first " << w.samples.front()
                      << ", last " << w.samples.back() << "\n";
        for (const std::string& s : f)
            std::cout << "     " << s << "\n";
        bad += f.empty() ? 0 : 1;
    }
    return bad == 0 ? 0 : 1;
}
