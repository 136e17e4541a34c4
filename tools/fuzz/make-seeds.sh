#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes the seed files the image and sound corpora start from: a small valid
# file of every format SFML 2.5 documents, drawn or synthesised here with
# Debian's tools (ImageMagick, SoX) or taken from the game's own res/, into
# tests/fuzz/corpus/<target>/seed-*. Run it again only to change the seeds.
# The font seeds are cut from Debian's fonts and never committed
# (font-seeds.sh makes them in the build folder).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
corpus="$root/tests/fuzz/corpus"
for tool in /usr/bin/convert sox; do
  command -v "$tool" >/dev/null || { echo "make-seeds.sh: needs $tool (imagemagick, sox)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
images="$work/images" audio="$work/audio"
mkdir -p "$images" "$audio"

# A few colours and a transparent corner, so colour types, palettes and
# alpha all appear.
picture=(-size 8x6 gradient:'#c84020-#2060e0' -fill '#30c040' -draw 'rectangle 2,1 5,3')
convert=(/usr/bin/convert "${picture[@]}")
"${convert[@]}" -strip "$images/rgb.png"
"${convert[@]}" -alpha set -fill none -draw 'point 0,0' -strip "$images/rgba.png"
"${convert[@]}" -colors 8 -strip PNG8:"$images/palette.png"
"${convert[@]}" -colorspace Gray -strip "$images/gray.png"
"${convert[@]}" -interlace PNG -strip "$images/interlaced.png"
"${convert[@]}" -strip "$images/plain.bmp"
"${convert[@]}" -colors 8 -strip BMP3:"$images/palette.bmp"
"${convert[@]}" -compress None "$images/plain.tga"
"${convert[@]}" -compress RLE "$images/rle.tga"
"${convert[@]}" -quality 80 -strip "$images/baseline.jpg"
"${convert[@]}" -interlace JPEG -strip "$images/progressive.jpg"
"${convert[@]}" -colors 8 "$images/plain.gif"
"${convert[@]}" -compress None "$images/plain.psd"
"${convert[@]}" -compress RLE "$images/rle.psd"
"${convert[@]}" "$images/radiance.hdr"

# Softimage PIC, which ImageMagick does not write: the 104-byte header,
# one packet description (RGB, 8 bits), then 4 x 2 pixels, once stored
# plainly and once as runs.
pic_header()
{
  printf '\x53\x80\xf6\x34\x40\x00\x00\x00'
  head -c 80 /dev/zero
  printf 'PICT\x00\x04\x00\x02\x3f\x80\x00\x00\x00\x03\x00\x00'
}
{ pic_header; printf '\x00\x08\x00\xe0'
  for pixel in c84020 a04860 785080 2060e0 30c040 30c040 785080 2060e0; do printf "\\x${pixel:0:2}\\x${pixel:2:2}\\x${pixel:4:2}"; done
} >"$images/plain.pic"
{ pic_header; printf '\x00\x08\x01\xe0'
  printf '\x04\xc8\x40\x20\x02\x30\xc0\x40\x02\x20\x60\xe0'
} >"$images/rle.pic"

for name in finish ground_tile; do
  cp "$root/res/textures/$name.png" "$images/game-$name.png"
done

tone=(synth 0.05 sine 440 fade 0 0.05 0.02)
sox -n -r 8000 -b 16 -c 1 "$audio/mono16.wav" "${tone[@]}"
sox -n -r 8000 -b 8 -e unsigned -c 1 "$audio/mono8.wav" "${tone[@]}"
sox -n -r 8000 -b 24 -c 2 "$audio/stereo24.wav" "${tone[@]}"
sox -n -r 8000 -b 32 -e signed -c 1 "$audio/mono32.wav" "${tone[@]}"
sox -n -r 8000 -c 1 "$audio/tone.ogg" "${tone[@]}"
sox -n -r 8000 -b 16 -c 2 "$audio/tone.flac" "${tone[@]}"
cp "$root/res/audio/sounds/punch.wav" "$audio/game-punch.wav"

place()
{
  local target="$1"
  shift
  mkdir -p "$corpus/$target"
  rm -f "$corpus/$target"/seed-*
  for file in "$@"; do
    cp "$file" "$corpus/$target/seed-$(basename "$file")"
  done
}
place texture "$images"/*
place sound "$audio"/*
place music "$audio"/*
