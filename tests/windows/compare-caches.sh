#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Two Windows library caches, one on each side of /usr/lib/gcc, must give
# the game the same DLLs, and the game built against each the same program:
#   tests/windows/compare-caches.sh [CACHE-A CACHE-B]
# The defaults are ~/.cache/korvandi-compare-a/mingw-w64 and
# /var/tmp/korvandi-compare-b/mingw-w64. A cache that is not there yet is
# built from nothing (about 15 minutes each, the two side by side); one that
# is there is used as it is. Not part of ctest: run it after a change to how
# the libraries are built or linked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
caches=("${1:-$HOME/.cache/korvandi-compare-a/mingw-w64}" "${2:-/var/tmp/korvandi-compare-b/mingw-w64}")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pids=()
for i in 0 1; do
  if [ -d "${caches[$i]}/prefix" ]; then
    echo "compare-caches: using ${caches[$i]} as it is"
  else
    echo "compare-caches: building ${caches[$i]} from nothing"
  fi
  KORVANDI_WINDOWS_CACHE="${caches[$i]}" "$root/scripts/windows/build.sh" "$work/build-$i" >"$work/build-$i.log" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  wait "${pids[$i]}" || {
    echo "compare-caches: the build against ${caches[$i]} failed; the end of its log:" >&2
    tail -n 20 "$work/build-$i.log" >&2
    exit 1
  }
done

# What the game ships: korvandi.exe and the DLLs it needs, as the zip
# takes them, each found through its own build's DLL folders; one
# "NAME PATH" a line, by name.
shipped() { # BUILD
  local dirs file
  IFS=';' read -ra dirs <<<"$(sed -n 's/^KORVANDI_WINDOWS_DLL_DIRS:INTERNAL=//p' "$1/CMakeCache.txt")"
  { echo "$1/src/korvandi.exe" && "$root/tools/windows/needed-dlls.sh" "$1/src/korvandi.exe" "${dirs[@]}"; } |
    while read -r file; do echo "$(basename "$file") $file"; done | sort
}
shipped "$work/build-0" >"$work/shipped-0"
shipped "$work/build-1" >"$work/shipped-1"
[ "$(cut -d ' ' -f 1 "$work/shipped-0")" = "$(cut -d ' ' -f 1 "$work/shipped-1")" ] ||
  { echo "compare-caches: the two builds ship different sets of files" >&2 && exit 1; }
same=0 differ=0
while read -r name file_a file_b; do
  if cmp -s "$file_a" "$file_b"; then
    same=$((same + 1))
    echo "compare-caches: $name the same"
  else
    differ=$((differ + 1))
    echo "compare-caches: $name differs"
  fi
done < <(paste -d ' ' "$work/shipped-0" <(cut -d ' ' -f 2 "$work/shipped-1"))
echo "compare-caches: $same shipped files the same, $differ different"
[ "$differ" -eq 0 ]
