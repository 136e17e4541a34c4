#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-deb.sh BUILD_DIR        (as root, on a machine it may change)
# Makes the .deb with CPack from the built BUILD_DIR, installs it with
# apt-get, starts /usr/games/korvandi from / under Xvfb (the window must come
# up and Escape must end it with 0), removes it with apt-get and checks that
# nothing of the package is left behind.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "check-deb: installs and removes a package, so it runs only as root" >&2
    exit 2
fi
[ $# -eq 1 ] && [ -f "$1/CPackConfig.cmake" ] ||
    { echo "usage: $0 BUILD_DIR (a configured and built tree)" >&2; exit 2; }
build=$(cd "$1" && pwd)

installed() { dpkg-query -W -f='${db:Status-Abbrev}' korvandi 2>/dev/null | grep -q '^.i'; }
if installed; then
    echo "check-deb: korvandi is installed already; remove it first" >&2
    exit 2
fi

tmp=$(mktemp -d)
chmod 755 "$tmp" # apt's _apt user reads the .deb from here
ours_installed=no
cleanup() {
    if [ "$ours_installed" = yes ] && installed; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvandi >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

echo "== cpack"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
set -- "$tmp"/korvandi_*.deb
[ -f "$1" ] || { echo "check-deb: cpack made no korvandi_*.deb"; exit 1; }
deb=$1
echo "$(basename "$deb")"

echo "== apt-get install"
ours_installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
installed || { echo "FAIL: korvandi is not installed after apt-get install"; exit 1; }

# What the package put on the machine: files and links, and its own folders.
dpkg-query -L korvandi >"$tmp/paths"
: >"$tmp/files"
: >"$tmp/folders"
while IFS= read -r path; do
    if [ -L "$path" ] || [ -f "$path" ]; then
        echo "$path" >>"$tmp/files"
    elif [ -d "$path" ] && echo "$path" | grep -q korvandi; then
        echo "$path" >>"$tmp/folders"
    fi
done <"$tmp/paths"
echo "the package installed $(wc -l <"$tmp/files") files and links"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x /usr/games/korvandi ] || fail "/usr/games/korvandi is missing"
font=/usr/share/games/korvandi/res/fonts/quicksand.ttf
[ "$(readlink -f "$font")" = /usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf ] ||
    fail "$font does not lead to fonts-quicksand's Quicksand Regular"

echo "== start /usr/games/korvandi from /"
"$here/play-and-quit.sh" /usr/games/korvandi /usr/share/applications/io.github.korvandi.Korvandi.desktop || fail "the installed game did not start and quit cleanly"

echo "== apt-get remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q korvandi
ours_installed=no
installed && fail "korvandi is still installed after apt-get remove"
state=$(dpkg-query -W -f='${db:Status-Abbrev}' korvandi 2>/dev/null || true)
case $state in
"" | un*) ;;
*) fail "dpkg still keeps korvandi as '$state' after apt-get remove" ;;
esac

while IFS= read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then fail "left behind: $path"; fi
done <"$tmp/files"
while IFS= read -r path; do
    [ ! -d "$path" ] || fail "left behind: folder $path"
done <"$tmp/folders"

[ "$failures" -eq 0 ] || { echo "check-deb: $failures check(s) failed"; exit 1; }
echo "check-deb: installed, started from /, quit with 0, removed without a trace"
