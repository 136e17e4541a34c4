#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The font target's seeds: Debian's Quicksand (TrueType, and as WOFF) and
# Nimbus Sans (OpenType with CFF outlines), cut down with fontTools to the
# characters of the status text. They are third-party fonts, so they are
# made here, into the build folder, and never committed. Beside them,
# outlines of many points, drawn by the tests' own font script: a zig-zag
# of 16,000 points for every character, one of 2,200 and one of 4,080
# through CFF subroutines. Not the CFF subroutines without end: the game's
# worker is killed on it at the deadline, but in the fuzzer's own process
# it would only time out:
#   tools/fuzz/font-seeds.sh DIR
set -euo pipefail
out="$1"
[ -f "$out/.made" ] && [ -f "$out/seed-zigzag.ttf" ] && [ ! -f "$out/seed-endless-subrs.otf" ] && exit 0
mkdir -p "$out"
status_text='Sand: 0123456789.%Bag health:-e+Time'
quicksand=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
nimbus=/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf
pyftsubset "$quicksand" --text="$status_text" --output-file="$out/seed-quicksand.ttf"
pyftsubset "$quicksand" --text="$status_text" --flavor=woff --output-file="$out/seed-quicksand.woff"
pyftsubset "$nimbus" --text="$status_text" --output-file="$out/seed-nimbus.otf"
drawn="$(mktemp -d)"
trap 'rm -rf "$drawn"' EXIT
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/make-test-fonts.py" "$drawn"
rm -f "$out/seed-endless-subrs.otf"
for font in zigzag.ttf teeth.ttf zigzag-subrs.otf; do
  cp "$drawn/$font" "$out/seed-$font"
done
touch "$out/.made"
