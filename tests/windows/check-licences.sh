#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The licence texts of a Windows folder, as unpacked or installed:
#   check-licences.sh FOLDER
# LICENSES holds a text for every library the Windows build links, as
# scripts/windows/debian-sources lists them, and each DLL in the folder is
# covered by one: a DLL no line here knows fails, so a new one cannot ship
# without its licence.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
folder="$1"
fail() {
  echo "check-licences: $*" >&2
  exit 1
}

while read -r package _ _ licence_files; do
  case "$package" in '' | '#'*) continue ;; esac
  [ "$licence_files" = - ] || [ -s "$folder/LICENSES/$package.txt" ] || fail "LICENSES/$package.txt is missing"
done <"$root/scripts/windows/debian-sources"

# text DLL: the licence text that covers the DLL, and a phrase it must hold.
for dll in "$folder"/*.dll; do
  case "$(basename "${dll,,}")" in
    openal32.dll) text=openal-soft phrase="GNU LIBRARY GENERAL PUBLIC LICENSE" ;;
    libsndfile-1.dll) text=libsndfile phrase="GNU LESSER GENERAL PUBLIC LICENSE" ;;
    libmpg123-0.dll) text=mpg123 phrase="GNU LESSER GENERAL PUBLIC LICENSE" ;;
    libfreetype*.dll) text=freetype phrase="The FreeType Project LICENSE" ;;
    sfml-*.dll) text=libsfml phrase="Laurent Gomila" ;;
    libstdc++-6.dll | libgcc_s_seh-1.dll) text=gcc-mingw-w64 phrase="GCC RUNTIME LIBRARY EXCEPTION" ;;
    libwinpthread-1.dll) text=mingw-w64 phrase="winpthreads" ;;
    *) fail "no licence text is known for $(basename "$dll")" ;;
  esac
  [ -f "$folder/LICENSES/$text.txt" ] || fail "$(basename "$dll") ships without LICENSES/$text.txt"
  grep -qiF "$phrase" "$folder/LICENSES/$text.txt" || fail "LICENSES/$text.txt does not hold \"$phrase\""
done
echo "check-licences: every library and DLL has its licence text"
