#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Two Windows library caches, one on each side of /usr/lib/gcc, must hold
# the same DLLs, and the game built against each the same programs:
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

same=0 differ=0
compare() { # LABEL FILE-A FILE-B
  if cmp -s "$2" "$3"; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "compare-caches: $1 differs"
  fi
}
dlls() { find "$1/prefix/bin" -maxdepth 1 -name '*.dll' -printf '%f\n' | sort; }
[ "$(dlls "${caches[0]}")" = "$(dlls "${caches[1]}")" ] ||
  { echo "compare-caches: the caches hold different sets of DLLs" >&2 && exit 1; }
while read -r name; do
  compare "$name" "${caches[0]}/prefix/bin/$name" "${caches[1]}/prefix/bin/$name"
done < <(dlls "${caches[0]}")
for program in src/korvandi.exe tests/unit/korvandi_tests.exe; do
  compare "$program" "$work/build-0/$program" "$work/build-1/$program"
done
echo "compare-caches: $same files the same, $differ different"
[ "$differ" -eq 0 ]
