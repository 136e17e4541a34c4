// SPDX-FileCopyrightText: 2026 The Korvandi developers
// SPDX-License-Identifier: GPL-3.0-or-later

// korvandi-synth: writes Korvandi's music and sound effects from the score
// and the voices in this folder, the same bytes on every run.
//
//   korvandi-synth OUTDIR   ->  OUTDIR/music/level1.wav, OUTDIR/sounds/*.wav

#include "effects.h"
#include "music.h"
#include "wav.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace {

constexpr int kRate = 22050;

void write(const std::filesystem::path& path, const std::vector<double>& mix, double peak, bool removeDc)
{
    synth::writeWav(path.string(), synth::toPcm(mix, peak, removeDc), kRate);
    std::cout << "wrote " << path.string() << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: korvandi-synth OUTDIR   (e.g. res/audio)\n";
        return 2;
    }
    try {
        const std::filesystem::path out(argv[1]);
        std::filesystem::create_directories(out / "music");
        std::filesystem::create_directories(out / "sounds");
        // About -3 dBFS for the music, leaving headroom; the loop is mixed
        // circularly, so removing its mean keeps the join seamless.
        write(out / "music" / "level1.wav", synth::renderMusic(synth::level1Score(), kRate), 0.7, true);
        // Effects keep their exact zero ends: no mean is taken off them.
        write(out / "sounds" / "jump.wav", synth::jumpEffect(kRate), 0.8, false);
        write(out / "sounds" / "punch.wav", synth::punchEffect(kRate), 0.8, false);
        write(out / "sounds" / "hit.wav", synth::hitEffect(kRate), 0.8, false);
    } catch (const std::exception& e) {
        std::cerr << "korvandi-synth: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
