#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Cross-builds the Windows game from this tree: korvandi.exe, its unit tests,
# korvandi-<version>-win64.zip and the installer.
#   scripts/windows/build.sh [BUILD-DIR]
# BUILD-DIR defaults to KORVANDI_WINDOWS_BUILD or build-windows in the clone,
# where the Linux build's ctest finds it and runs its tests under Wine. The
# libraries come from scripts/windows/build-deps.sh, built on first use.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-${KORVANDI_WINDOWS_BUILD:-$root/build-windows}}"

"$root/scripts/windows/build-deps.sh"
prefix="$("$root/scripts/windows/build-deps.sh" --prefix)"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DKORVANDI_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build "$build" -j2
