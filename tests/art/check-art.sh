#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the committed textures in res/textures are what the SVG masters
# in art/ render to, and that each texture has the size and transparency the
# game draws it with. Every problem is reported on one line naming the file;
# the exit status is 1 if there was any.
#
#   tests/art/check-art.sh [REPO_ROOT]
#
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's identify and compare.
set -uo pipefail

root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"}
textures=$root/res/textures

for tool in rsvg-convert identify compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check-art: $tool is missing (librsvg2-bin / imagemagick)"
        exit 1
    fi
done

failures=0
declare -A reported  # keys whose texture is already missing or mis-sized
fail() {
    echo "check-art: $*"
    failures=$((failures + 1))
}

# key, width, height, and whether it must be opaque or have see-through parts
expected="
tomblin 500 960 clear
tomblin_jump 500 960 clear
tomblin_attack 500 960 clear
monster 200 200 clear
ground_tile 256 200 clear
background 1024 800 opaque
finish 160 560 clear
"
for n in 0 1 2 3 4 5 6 7 8 9 10; do
    expected+="bag_$n 300 300 clear
"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! "$root/tools/render-art.sh" "$tmp" >"$tmp/render.log" 2>&1; then
    echo "check-art: tools/render-art.sh failed: $(tail -n 1 "$tmp/render.log")"
    exit 1
fi

# Every key the game loads: master, texture, size, transparency.
while read -r key width height alpha; do
    [ -n "$key" ] || continue
    png=$textures/$key.png
    if [ ! -f "$root/art/$key.svg" ]; then
        fail "art/$key.svg is missing"
    fi
    if [ ! -f "$png" ]; then
        fail "res/textures/$key.png is missing"
        reported[$key]=1
        continue
    fi
    size=$(identify -format '%w %h' "$png" 2>/dev/null)
    if [ "$size" != "$width $height" ]; then
        fail "res/textures/$key.png is ${size:-unreadable}, not $width x $height"
        reported[$key]=1
        continue
    fi
    if [ "$(identify -format '%[channels] %z' "$png")" != "srgba 8" ]; then
        fail "res/textures/$key.png is not 8-bit RGBA"
    fi
    opaque=$(identify -format '%[opaque]' "$png")
    if [ "$alpha" = opaque ] && [ "$opaque" != true ]; then
        fail "res/textures/$key.png has see-through pixels but must be opaque"
    elif [ "$alpha" = clear ] && [ "$opaque" = true ]; then
        fail "res/textures/$key.png has no see-through pixels"
    fi
done <<<"$expected"

# Every committed texture is exactly what its master renders to, and every
# master has its committed texture.
shopt -s nullglob
for png in "$textures"/*.png; do
    key=$(basename "$png" .png)
    [ -f "$tmp/$key.png" ] || fail "res/textures/$key.png has no master art/$key.svg"
done
for fresh in "$tmp"/*.png; do
    key=$(basename "$fresh" .png)
    committed=$textures/$key.png
    [ -n "${reported[$key]:-}" ] && continue
    if [ ! -f "$committed" ]; then
        fail "res/textures/$key.png is missing though art/$key.svg exists"
        continue
    fi
    if [ "$(identify -format '%w %h' "$fresh")" != "$(identify -format '%w %h' "$committed")" ]; then
        fail "res/textures/$key.png differs in size from art/$key.svg: re-run tools/render-art.sh"
        continue
    fi
    diff=$(compare -metric AE "$committed" "$fresh" null: 2>&1)
    if [ "$diff" != 0 ]; then
        fail "res/textures/$key.png differs from art/$key.svg in $diff pixels: re-run tools/render-art.sh"
    fi
done

# The strips repeat side by side: their first and last columns must match.
for key in ground_tile background; do
    png=$textures/$key.png
    [ -f "$png" ] || continue
    read -r width height < <(identify -format '%w %h\n' "$png")
    diff=$(compare -metric AE "$png[1x$height+0+0]" "$png[1x$height+$((width - 1))+0]" null: 2>&1)
    if [ "$diff" != 0 ]; then
        fail "res/textures/$key.png first and last pixel columns differ in $diff pixels"
    fi
done

# Where the game's geometry meets the art: the hero's feet stand on the bottom
# row of its texture, and the ground is solid from its ground line (row 37) down.
check_alpha() {  # file, crop, fx expression, message
    local value
    value=$(identify -format "%[fx:$3]" "$textures/$1.png[$2]" 2>/dev/null)
    [ "$value" = 1 ] || fail "res/textures/$1.png $4"
}
[ -f "$textures/tomblin.png" ] &&
    check_alpha tomblin 500x1+0+959 'maxima.a>0.5' "has no feet on its bottom row"
[ -f "$textures/ground_tile.png" ] &&
    check_alpha ground_tile 256x163+0+37 'minima.a==1' "is not solid from row 37 down"

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "check-art: all textures match their masters"
