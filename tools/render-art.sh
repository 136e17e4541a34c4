#!/bin/bash
# Renders every SVG master in art/ to a PNG texture named after it:
# art/<key>.svg -> <outdir>/<key>.png, at the size the SVG itself gives.
#
#   tools/render-art.sh            writes into res/textures/
#   tools/render-art.sh OUTDIR     writes into OUTDIR (made if missing)
#
# art/icon.svg is the scalable desktop icon and is not a game texture, so it
# is left out. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-"$root/res/textures"}

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render-art: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi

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
done
