#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the store's budget costs the first frame once it is spent: the
# start-up benchmark with 1, 10, 50 and 200 images of 4096 x 4096 (64 MiB
# each once decoded, 64 KiB on disk) under names the level does not use,
# with 10 and 50 sounds of the longest effect (24 MiB of samples), and with
# the level's images but the backdrop, which the benchmark looks for in the
# first frame, replaced by the same image.
#   bench/startup/budget-curves.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build="$(cd "$1" && pwd)" rounds="${2:-5}"
files="$(mktemp -d)"
trap 'rm -rf "$files"' EXIT
"$build/bench/startup/korvandi_costly_files" "$files"

# The game alone is timed: the bare SFML reference would load every dropped
# file itself, and the floor stands in for it.
startup() {
  "$build/bench/startup/korvandi_startup" --rounds "$rounds" \
    --reference "$build/bench/startup/korvandi_startup_floor" "$@" | grep -E '^exec to first frame: game [0-9]'
}

# drops COUNT FILE FOLDER EXTENSION: COUNT copies of FILE as FOLDER/N.EXTENSION.
drops() {
  for ((i = 0; i < $1; ++i)); do
    printf -- '--drop\n%s=%s/dropped-%03d.%s\n' "$2" "$3" "$i" "$4"
  done
}

echo "== the untouched tree"
startup
for count in 1 10 50 200; do
  echo "== $count images of 4096 x 4096"
  mapfile -t args < <(drops "$count" "$files/texture-budget-sized.png" res/textures png)
  startup "${args[@]}"
done
for count in 10 50; do
  echo "== $count sounds of the longest effect"
  mapfile -t args < <(drops "$count" "$files/sound-longest-effect.flac" res/audio/sounds flac)
  startup "${args[@]}"
done
echo "== the level's 17 images but the backdrop, each 4096 x 4096"
args=()
for name in tomblin tomblin_jump tomblin_attack bag_{0..10} monster finish ground_tile; do
  args+=(--drop "$files/texture-budget-sized.png=res/textures/$name.png")
done
startup "${args[@]}"
