#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What a dropped file costs the first frame: the start-up benchmark run in
# a copy of res/ with one costly file added, for each file that
# korvandi_costly_files writes, then with ten of each of the heaviest
# files the game still loads.
#   bench/startup/costly-files.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build="$1" rounds="${2:-5}"
files="$(mktemp -d)"
trap 'rm -rf "$files"' EXIT
"$build/bench/startup/korvandi_costly_files" "$files"

# destination NAME [COPY]: where a file of its kind goes, under a name of
# its own.
destination() {
  case "$1" in
    texture-*) echo "res/textures/${2:-}$1" ;;
    font-*) echo "res/fonts/${2:-}$1" ;;
    sound-*) echo "res/audio/sounds/${2:-}$1" ;;
  esac
}

startup() {
  "$build/bench/startup/korvandi_startup" --rounds "$rounds" "$@" | grep -E '^(exec to first frame|korvandi said)'
}

echo "== the untouched tree"
startup
for file in "$files"/*; do
  name="$(basename "$file")"
  echo "== $name"
  startup --drop "$file=$(destination "$name")"
done
echo "== ten of each of the heaviest files that load"
drops=()
for name in texture-largest-progressive.jpg font-distressed.ttf sound-longest-effect.flac; do
  for copy in 0 1 2 3 4 5 6 7 8 9; do
    drops+=(--drop "$files/$name=$(destination "$name" "$copy-")")
  done
done
startup "${drops[@]}"
