#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Keeps the decoder boundary visible in the tree. Fails when a file of
# SRC outside worker/ includes a header of a library that parses a
# player's files (libpng, libjpeg-turbo, libsndfile, libmpg123, FreeType)
# or libseccomp's, or when a folder includes a header of a side it does
# not run on: shared/ only its own, worker/ and game/ their own and
# shared/'s, the level itself (SRC's own files) game/'s and shared/'s too.
# Every project header is included by its path from SRC.
#   tests/layout/check-includes.sh SRC
#   tests/layout/check-includes.sh --self-test   the check catches each kind
set -euo pipefail

# One pass of awk over every file: a line for each include out of place.
check() {
  local src="$1"
  find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z | xargs -0 -r awk -v src="$src/" '
    FNR == 1 {
      rel = substr(FILENAME, length(src) + 1)
      if (rel ~ /^worker\//) { side = "worker"; allowed = "^(worker|shared)/" }
      else if (rel ~ /^game\//) { side = "game"; allowed = "^(game|shared)/" }
      else if (rel ~ /^shared\//) { side = "shared"; allowed = "^shared/" }
      else if (rel ~ /\//) { print "check-includes: " rel ": a folder the check does not know"; faults++; nextfile }
      else { side = "level"; allowed = "^((game|shared)/|[^/]+$)" }
    }
    /^[ \t]*#[ \t]*include[ \t]*</ {
      header = $0
      sub(/^[^<]*</, "", header); sub(/>.*/, "", header)
      if (side != "worker" && header ~ /^(png\.h|pngconf\.h|jpeglib\.h|turbojpeg\.h|sndfile\.hh?|mpg123\.h|ft2build\.h|freetype\/.*|seccomp\.h)$/) {
        print "check-includes: " rel " includes <" header ">, a decoder library'"'"'s header, outside src/worker"; faults++
      }
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      header = $0
      sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      if (header !~ allowed) {
        print "check-includes: " rel " includes \"" header "\", which its side of the decoder boundary may not"; faults++
      }
    }
    END { exit faults > 0 }
  ' >&2
}

if [ "${1:-}" = --self-test ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # Each case: a file, a line it holds; every one must be caught alone.
  cases=(
    'Player.cpp|#include "worker/DecoderService.h"'
    'game/DecoderPool.cpp|#include "worker/decoders/PngDecoder.h"'
    'game/MusicStream.cpp|#include <sndfile.h>'
    'Game.cpp|#include <ft2build.h>'
    'shared/DecoderProtocol.cpp|#include "game/DecoderClient.h"'
    'shared/ResourceLimits.cpp|#  include <png.h>'
    'worker/DecoderWorker.cpp|#include "game/ResourceFile.h"'
    'worker/Confinement.cpp|#include "Player.h"'
    'game/Confinement.cpp|#include <seccomp.h>'
    'game/desktop/Desktop.cpp|#include <mpg123.h>'
  )
  for row in "${cases[@]}"; do
    rm -rf "$tmp/src" && mkdir -p "$tmp/src"
    # What each side may include, beside the fault.
    mkdir -p "$tmp/src/worker/decoders" && printf '#include <png.h>\n#include "shared/ResourceLimits.h"\n' >"$tmp/src/worker/decoders/PngDecoder.cpp"
    printf '#include "Player.h"\n#include "game/DecoderPool.h"\n' >"$tmp/src/Game.cpp"
    file="${row%%|*}" line="${row#*|}"
    mkdir -p "$(dirname "$tmp/src/$file")" && printf '%s\n' "$line" >>"$tmp/src/$file"
    if check "$tmp/src" 2>/dev/null; then
      echo "check-includes: the self-test's $file with '$line' passed" >&2
      exit 1
    fi
  done
  rm -rf "$tmp/src" && mkdir -p "$tmp/src/worker/decoders"
  printf '#include <png.h>\n#include "shared/ResourceLimits.h"\n' >"$tmp/src/worker/decoders/PngDecoder.cpp"
  check "$tmp/src" || { echo "check-includes: the self-test's sound tree failed" >&2; exit 1; }
  echo "check-includes: each of ${#cases[@]} faults caught, the sound tree passes"
  exit 0
fi

src="$1"
check "$src"
echo "check-includes: $src keeps each side's includes to its own side"
