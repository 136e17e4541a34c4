#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Puts together the folder a Windows player unpacks or installs:
#   stage.sh STAGE GAME.exe DECODER.exe SOURCE-TREE FONT FONT-LICENCE LIBRARY-LICENCES UNINSTALL-LIST DLL-DIR...
# the game and beside it the decoder it starts, the DLLs the two need and no
# others, the res tree with the Quicksand
# font, and the licence texts: ours, the font's OFL-1.1 as
# LICENSES/OFL-1.1.txt (not beside the font, where the game would take it
# for another font), and one text for each library built into the game or
# its DLLs, from the folder LIBRARY-LICENCES. UNINSTALL-LIST receives the
# NSIS lines that remove exactly these files and folders again. Run through
# with-source-date.sh: every file and folder gets SOURCE_DATE_EPOCH as its
# time, and a fixed mode whatever the umask, as the zip and the installer
# keep both.
set -euo pipefail
: "${SOURCE_DATE_EPOCH:?stage.sh: SOURCE_DATE_EPOCH is not set (run it through with-source-date.sh)}"
# The uninstall list in one order, whatever the locale.
export LC_ALL=C

stage="$1" game="$2" decoder="$3" source="$4" font="$5" font_licence="$6" library_licences="$7" uninstall="$8"
shift 8
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/windows" && pwd)"

rm -rf "$stage"
mkdir -p "$stage/res/fonts" "$stage/LICENSES"
cp "$game" "$stage/korvandi.exe"
cp "$decoder" "$stage/korvandi-decoder.exe"
for program in "$game" "$decoder"; do
  "$tools/needed-dlls.sh" "$program" "$@"
done | sort -u | while read -r dll; do cp "$dll" "$stage/"; done
# The source tree's res/fonts holds a link to the system font; the folder
# gets the font itself.
for part in "$source"/res/*; do
  [ "$(basename "$part")" = fonts ] || cp -r "$part" "$stage/res/"
done
cp "$font" "$stage/res/fonts/quicksand.ttf"
cp "$source"/LICENSES/*.txt "$stage/LICENSES/"
cp "$font_licence" "$stage/LICENSES/OFL-1.1.txt"
cp "$library_licences"/*.txt "$stage/LICENSES/"

# Files first, then the folders from the deepest up, each named in Windows form.
{
  (cd "$stage" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} >"$uninstall"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -exec chmod 755 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
