#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Windows zip as a player gets it:  check-zip.sh korvandi-VERSION-win64.zip
# One folder holding korvandi.exe and the decoder it starts beside it,
# korvandi-decoder.exe, exactly the DLLs the two need (each one that they or
# their DLLs import is in the folder or part of Windows, and no other),
# the res tree with the font, and the licence texts with the font's and
# every library's; unpacked into a fresh Wine prefix, the game starts from
# its folder and Escape ends it with 0.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zip="$1"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "check-zip: $*" >&2
  exit 1
}

unzip -q "$zip" -d "$work/unpacked"
name="$(basename "$zip" .zip)"
folder="$work/unpacked/$name"
[ "$(ls "$work/unpacked")" = "$name" ] || fail "the zip should hold one folder $name, not: $(ls "$work/unpacked")"
for file in korvandi.exe korvandi-decoder.exe res/fonts/quicksand.ttf LICENSES/OFL-1.1.txt res/textures/tomblin.png \
  res/audio/music/level1.wav LICENSES/GPL-3.0-or-later.txt LICENSES/CC-BY-SA-4.0.txt; do
  [ -f "$folder/$file" ] || fail "$file is missing"
done
grep -q "Quicksand" "$folder/LICENSES/OFL-1.1.txt" || fail "LICENSES/OFL-1.1.txt is not the font's licence"
[ "$(ls "$folder/res/fonts")" = quicksand.ttf ] || fail "res/fonts holds more than the font: $(ls "$folder/res/fonts")"

needed="$(for program in korvandi.exe korvandi-decoder.exe; do
  "$root/tools/windows/needed-dlls.sh" "$folder/$program" "$folder" || fail "a DLL $program needs is not in the zip"
done | xargs -r -n1 basename | sort -u)"
shipped="$(cd "$folder" && find . -maxdepth 1 -iname '*.dll' -printf '%f\n' | sort)"
[ "$needed" = "$shipped" ] || fail "DLLs shipped but not needed: $(comm -13 <(echo "$needed") <(echo "$shipped") | xargs)"
echo "check-zip: the DLLs are exactly those needed: $(echo "$needed" | xargs)"
"$root/tests/windows/check-licences.sh" "$folder"

"$root/tests/windows/make-prefix.sh" "$WINEPREFIX"
cat >"$work/korvandi" <<LAUNCHER
#!/bin/sh
cd '$folder' && exec '$root/tools/windows/wine.sh' korvandi.exe
LAUNCHER
chmod +x "$work/korvandi"
"$root/tests/package/play-and-quit.sh" "$work/korvandi"
