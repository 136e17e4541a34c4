#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-own-files.sh BUILD_DIR
# A player of the installed game puts a backdrop of their own, a solid
# magenta one, into ~/.local/share/korvandi/res/textures: the installed game,
# started from its launcher under Xvfb with the installed tree read-only,
# must draw it in place of its own, and leave both files as they were.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null
installed="$prefix/share/games/korvandi/res/textures/background.png"
cp "$installed" "$tmp/installed-background.png"
chmod -R a-w "$prefix"

own="$tmp/home/.local/share/korvandi/res/textures"
mkdir -p "$own"
convert -size 1024x800 xc:'#ff00ff' PNG24:"$own/background.png"
cp "$own/background.png" "$tmp/own-background.png"

"$here/play-and-quit.sh" --home "$tmp/home" --shows ff00ff "$prefix/games/korvandi"

cmp -s "$own/background.png" "$tmp/own-background.png" || { echo "FAIL: the player's file changed"; exit 1; }
cmp -s "$installed" "$tmp/installed-background.png" || { echo "FAIL: the installed file changed"; exit 1; }
echo "ok: the player's backdrop from their own folder replaced the installed one"
