#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the instrumented decoder libraries (once) and the fuzz targets
# against them:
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

# shellcheck source=../../scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
# The targets link Debian's SFML and FreeType; the font seeds are cut from
# Debian's fonts with fontTools.
install_missing_packages clang-14 libclang-rt-14-dev cmake libsfml-dev libfreetype-dev fonttools fonts-quicksand \
  fonts-urw-base35
"$here/build-libs.sh" "$out/libs"
"$here/font-seeds.sh" "$out/seeds/font"
cmake -S "$here" -B "$out/targets" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DKORVANDI_FUZZ_LIBS="$out/libs" >/dev/null
nice -n 19 cmake --build "$out/targets" -j2
