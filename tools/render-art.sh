#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders every SVG master in art/ to a PNG texture named after it:
# art/<key>.svg -> <outdir>/<key>.png, at the size the SVG itself gives.
#
#   tools/render-art.sh            writes into res/textures/
#   tools/render-art.sh OUTDIR     writes into OUTDIR (made if missing)
#
# Every texture is written as 8-bit RGBA, the opaque background too (cairo
# would write an image without any see-through pixel as plain RGB).
# art/icon.svg is the scalable desktop icon and is not a game texture, so it
# is left out. Needs rsvg-convert (Debian package librsvg2-bin) and
# ImageMagick's identify and convert.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-"$root/res/textures"}

for tool in rsvg-convert identify convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "render-art: $tool is missing (apt-get install librsvg2-bin imagemagick)" >&2
        exit 1
    fi
done

mkdir -p "$out"
shopt -s nullglob
masters=("$root"/art/*.svg)
if [ ${#masters[@]} -eq 0 ]; then
    echo "render-art: no SVG masters in $root/art" >&2
    exit 1
fi

for svg in "${masters[@]}"; do
    key=$(basename "$svg" .svg)
    [ "$key" = icon ] && continue
    if ! rsvg-convert --format=png --output="$out/$key.png" "$svg"; then
        echo "render-art: rsvg-convert failed on art/$key.svg" >&2
        exit 1
    fi
    if [ "$(identify -format '%[channels]' "$out/$key.png")" != srgba ]; then
        # -strip and no date chunks: the same master gives the same bytes
        convert "$out/$key.png" -strip -define png:exclude-chunks=date,time \
            "PNG32:$out/$key.png.tmp" && mv "$out/$key.png.tmp" "$out/$key.png" || {
            echo "render-art: convert failed on $out/$key.png" >&2
            exit 1
        }
    fi
done
