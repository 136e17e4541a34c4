#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The Windows installer in a fresh Wine prefix:  check-installer.sh INSTALLER.exe
# /S installs the game, its decoder and its licence texts into Program
# Files with a Start-menu entry and an Apps & features entry; the installed game starts
# from its folder, as the shortcut starts it, and Escape ends it with 0; the
# uninstaller, silent too, leaves the prefix's files and registry as they
# were before.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
installer="$1"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
wineserver=/usr/lib/wine/wineserver
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "check-installer: $*" >&2
  exit 1
}
wine() {
  "$root/tools/windows/wine.sh" "$@"
  # The uninstaller hands over to a copy of itself and returns at once.
  "$wineserver" -w
}

# What the prefix holds, leaving out the temporary folders, where the
# installer unpacks its helpers and the uninstaller runs its copy.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . ! -ipath '*/temp/*' ! -ipath '*/temp' | sort)
  grep -i korvandi "$WINEPREFIX"/*.reg || true
}

"$root/tests/windows/make-prefix.sh" "$WINEPREFIX"
snapshot >"$work/before"

wine "$installer" /S
folder="$WINEPREFIX/drive_c/Program Files/Korvandi"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvandi.lnk"
for file in "$folder/korvandi.exe" "$folder/korvandi-decoder.exe" "$folder/uninstall.exe" \
  "$folder/res/fonts/quicksand.ttf" "$shortcut"; do
  [ -f "$file" ] || fail "not installed: ${file#"$WINEPREFIX/"}"
done
grep -qa 'korvandi.exe' "$shortcut" || fail "the Start-menu entry does not name korvandi.exe"
grep -q 'Uninstall\\\\Korvandi' "$WINEPREFIX/system.reg" || fail "no Apps & features entry in the registry"
echo "check-installer: /S installed into Program Files with a Start-menu entry"
"$root/tests/windows/check-licences.sh" "$folder"

cat >"$work/korvandi" <<LAUNCHER
#!/bin/sh
cd '$folder' && exec '$root/tools/windows/wine.sh' korvandi.exe
LAUNCHER
chmod +x "$work/korvandi"
"$root/tests/package/play-and-quit.sh" "$work/korvandi"

wine "$folder/uninstall.exe" /S
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/difference" || fail "the uninstaller left this behind:
$(cat "$work/difference")"
echo "check-installer: the uninstaller left the prefix as it was"
