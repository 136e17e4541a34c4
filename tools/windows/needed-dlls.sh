#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Follows the imports of a Windows program (objdump -p) through the DLLs
# they name and prints, one a line, the path of every DLL the program needs
# that is not part of Windows itself:
#   tools/windows/needed-dlls.sh PROGRAM.exe DIR...
# Each DLL is looked up in the DIRs in turn. A DLL found nowhere that is not
# a Windows system DLL ends the run with its name and who imports it.
set -euo pipefail

[ "$#" -ge 2 ] || { echo "usage: needed-dlls.sh PROGRAM.exe DIR..." >&2; exit 2; }
program="$1"
shift
objdump="${KORVANDI_OBJDUMP:-x86_64-w64-mingw32-objdump}"

# What every Windows since 7 ships (avrt.dll, which OpenAL Soft's WASAPI
# backend imports, since Vista); the C runtime MinGW-w64 links is msvcrt.
declare -A system_dll=()
for name in advapi32.dll avrt.dll comdlg32.dll dsound.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll \
  ole32.dll oleaut32.dll opengl32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll version.dll winmm.dll \
  ws2_32.dll; do
  system_dll[$name]=1
done

imports() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}

declare -A seen=()
queue=("$program")
while [ "${#queue[@]}" -gt 0 ]; do
  file="${queue[0]}"
  queue=("${queue[@]:1}")
  while read -r name; do
    lower="${name,,}"
    [ -z "${system_dll[$lower]:-}" ] || continue
    [ -z "${seen[$lower]:-}" ] || continue
    found=""
    for dir in "$@"; do
      for candidate in "$dir"/*; do
        if [ "$(basename "${candidate,,}")" = "$lower" ]; then
          found="$candidate"
          break 2
        fi
      done
    done
    [ -n "$found" ] || { echo "needed-dlls.sh: $(basename "$file") imports $name, which is in none of: $*" >&2; exit 1; }
    seen[$lower]="$found"
    echo "$found"
    queue+=("$found")
  done < <(imports "$file")
done
