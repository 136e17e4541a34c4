#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Usage: check-reproducible.sh SOURCE_DIR WINDOWS_BUILD [WORK_DIR]
# Builds the Windows zip and installer of SOURCE_DIR's last commit a second
# time, from a fresh clone in another folder, with umask 077, LC_ALL=C.UTF-8
# and TZ=Asia/Tokyo, against the libraries WINDOWS_BUILD was built with, and
# expects the same bytes as WINDOWS_BUILD's (scripts/windows/build.sh's
# folder). Where they differ, diffoscope says how. WORK_DIR (default: a
# temporary folder, removed at the end) keeps the clone, its build and the
# log.
set -euo pipefail
# shellcheck source=../support/same-bytes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/same-bytes.sh"
src="$(cd "$1" && pwd)"
first="$(cd "$2" && pwd)"
if [ $# -ge 3 ]; then
  mkdir -p "$3"
  work="$(cd "$3" && pwd)"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
fail() {
  echo "FAIL: $*"
  exit 1
}

cached() { # NAME: a value from the first build's CMake cache
  sed -n "s/^$1:[A-Z]*=//p" "$first/CMakeCache.txt"
}
prefix="$(cached KORVANDI_WINDOWS_PREFIX)"
[ -d "$prefix" ] || fail "$first names no library prefix that is there ('$prefix')"
artefacts=(packaging/windows/korvandi-*-win64.zip packaging/windows/korvandi-*-win64-installer.exe)
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  echo "note: $src has changes since its last commit; $first may hold a build of them"
fi

clone="$work/second/a longer place/korvandi"
build="$work/second/out-of-tree build"
log="$work/second.log"
rm -rf "$work/second"
echo "== second build: clone $clone, build $build, umask 077, LC_ALL=C.UTF-8, TZ=Asia/Tokyo"
start=$(date +%s)
if ! (
  umask 077
  export LC_ALL=C.UTF-8 TZ=Asia/Tokyo
  git clone --quiet --no-local "$src" "$clone" &&
    cmake -S "$clone" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$clone/cmake/toolchains/mingw-w64-x86_64.cmake" \
      -DKORVANDI_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
    nice -n 10 cmake --build "$build" -j "$(nproc)" --target korvandi_zip korvandi_installer
) >"$log" 2>&1; then
  tail -n 30 "$log"
  fail "the second build did not finish (log above)"
fi
echo "built in $(($(date +%s) - start)) s"

status=0
for pattern in "${artefacts[@]}"; do
  # shellcheck disable=SC2206 # the pattern names one file in each build
  one=($first/$pattern) two=("$build"/$pattern)
  [ -f "${one[0]}" ] || fail "$first holds no $pattern"
  [ -f "${two[0]}" ] || fail "the second build made no $pattern"
  same_bytes "${one[0]}" "${two[0]}" "$work/$(basename "${one[0]}").diffoscope.txt" || status=1
done
exit "$status"
