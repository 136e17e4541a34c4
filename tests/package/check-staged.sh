#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-staged.sh BUILD_DIR
# Installs into a staging prefix and checks the tree a Linux desktop expects,
# then starts the staged launcher from / under Xvfb: the window must come up
# and Escape must end the game with 0.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
font=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# PNG width and height, from the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $3*256+$4, $7*256+$8}'; }

for exe in games/korvandi lib/games/korvandi/korvandi lib/games/korvandi/korvandi-decoder; do
    [ -f "$prefix/$exe" ] && [ -x "$prefix/$exe" ] || fail "$exe is not an executable file"
done
head -n 1 "$prefix/games/korvandi" | grep -qx '#!/bin/sh' || fail "games/korvandi is not a sh script"

data="$prefix/share/games/korvandi"
for dir in res/textures res/audio/sounds res/audio/music; do
    [ -n "$(ls -A "$data/$dir" 2>/dev/null)" ] || fail "share/games/korvandi/$dir is missing or empty"
done

link="$data/res/fonts/quicksand.ttf"
if [ ! -L "$link" ]; then
    fail "res/fonts/quicksand.ttf is not a symlink"
elif [ "$(readlink -f "$link")" != "$font" ]; then
    fail "res/fonts/quicksand.ttf points to $(readlink "$link"), not $font"
fi
[ -f "$font" ] || fail "$font is missing (Debian package fonts-quicksand)"

for file in \
    share/applications/io.github.korvandi.Korvandi.desktop \
    share/metainfo/io.github.korvandi.Korvandi.metainfo.xml \
    share/icons/hicolor/scalable/apps/korvandi.svg \
    share/man/man6/korvandi.6.gz \
    share/doc/korvandi/copyright \
    share/doc/korvandi/changelog.gz; do
    [ -s "$prefix/$file" ] || fail "$file is missing or empty"
done
for gz in share/man/man6/korvandi.6.gz share/doc/korvandi/changelog.gz; do
    gzip -t "$prefix/$gz" 2>/dev/null || fail "$gz is not gzip data"
done
for size in 48 128 256; do
    icon="share/icons/hicolor/${size}x${size}/apps/korvandi.png"
    if [ ! -f "$prefix/$icon" ]; then
        fail "$icon is missing"
    elif [ "$(png_size "$prefix/$icon")" != "${size}x${size}" ]; then
        fail "$icon is $(png_size "$prefix/$icon"), not ${size}x${size}"
    fi
done
# The menu entry names the launcher and the icons that are installed.
desktop="$prefix/share/applications/io.github.korvandi.Korvandi.desktop"
if [ -f "$desktop" ]; then
    key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
    exec_name=$(key Exec | cut -d ' ' -f 1)
    [ "$exec_name" = korvandi ] && [ -x "$prefix/games/$exec_name" ] ||
        fail "Exec=$(key Exec) is not the launcher games/korvandi"
    icon=$(key Icon)
    for size in 48x48 128x128 256x256; do
        [ -f "$prefix/share/icons/hicolor/$size/apps/$icon.png" ] ||
            fail "Icon=$icon has no $size icon in hicolor"
    done
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
        fail "Icon=$icon has no scalable icon in hicolor"
fi
# The desktop files belong under share/, not in the game's data folder.
stray=$(find "$data" -name '*.desktop' -o -name '*.metainfo.xml' -o -path '*/icons/*')
[ -z "$stray" ] || fail "desktop files inside the data folder: $stray"

[ "$failures" -eq 0 ] || { echo "$failures layout check(s) failed"; exit 1; }
echo "ok: staged layout"

"$here/play-and-quit.sh" "$prefix/games/korvandi" "$desktop"
