#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the instrumented SFML (once) and the fuzz targets against it:
#   tools/fuzz/build.sh [FUZZ_BUILD_DIR]     (default build/fuzz)
# The targets land in FUZZ_BUILD_DIR/targets/<kind>_fuzzer, the font seeds
# in FUZZ_BUILD_DIR/seeds/font.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/fuzz}"

# Two campaigns, or a campaign and the test command, may start at once; the
# second build waits for the first, then finds everything built.
mkdir -p "$out"
exec 9>"$out/.build.lock"
flock 9

"$here/build-sfml.sh" "$out/sfml"
"$here/font-seeds.sh" "$out/seeds/font"
cmake -S "$here" -B "$out/targets" -DCMAKE_CXX_COMPILER=clang++-14 -DKORVANDI_FUZZ_SFML="$out/sfml" >/dev/null
nice -n 19 cmake --build "$out/targets" -j2
