#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs a Windows program under Debian's wine64, quietly and without touching
# the user's desktop:
#   tools/windows/wine.sh PROGRAM.exe [ARG...]
# WINEPREFIX names the Wine prefix to run in (made on first use); without it
# the program gets a fresh private prefix, removed afterwards. KORVANDI_WINE_DLLS
# lists folders (colon-separated) where Windows looks for DLLs after the
# program's own folder. The program's exit code is this script's.
set -euo pipefail

wine="${KORVANDI_WINE:-/usr/lib/wine/wine64}"
export WINEARCH=win64 WINEDEBUG=-all
# No menu entries or file associations on the host, and no prompts to
# download Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

path=""
IFS=: read -ra dll_dirs <<<"${KORVANDI_WINE_DLLS:-}"
for dir in "${dll_dirs[@]}"; do
  path+="Z:${dir//\//\\};"
done
export WINEPATH="$path"

if [ -n "${WINEPREFIX:-}" ]; then
  # wine64 runs the program in its own process, so its exit code and the
  # signals sent to us are the program's.
  exec "$wine" "$@"
fi

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/korvandi-wine-XXXXXX")"
export WINEPREFIX
trap '"$(dirname "$wine")/wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
status=0
"$wine" "$@" || status=$?
exit "$status"
