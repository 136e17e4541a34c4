#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-reproducible.sh SOURCE_DIR [WORK_DIR]
# Builds the .deb of SOURCE_DIR's last commit twice, from two clones in
# different folders (the second with its build folder outside the clone),
# one after the other, with different umasks, locales and time zones, and
# expects the same bytes. Where they differ, diffoscope says how. WORK_DIR
# (default: a temporary folder, removed at the end) keeps the clones, the
# logs and the packages.
set -eu
. "$(dirname "$0")/../support/same-bytes.sh"
src=$(cd "$1" && pwd)
if [ $# -ge 2 ]; then
    mkdir -p "$2"
    work=$(cd "$2" && pwd)
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

for tool in git cmake cpack; do
    command -v "$tool" >/dev/null || { echo "check-reproducible: $tool is missing" >&2; exit 1; }
done

build() { # NAME CLONE BUILD_DIR UMASK LOCALE TIME_ZONE
    name=$1
    log="$work/$name.log"
    echo "== $name: clone $2, build $3, umask $4, LC_ALL=$5, TZ=$6"
    if ! (
        umask "$4"
        export LC_ALL="$5" TZ="$6"
        git clone --quiet --no-local "$src" "$2" &&
            cmake -S "$2" -B "$3" -DBUILD_TESTING=OFF &&
            cmake --build "$3" -j2 &&
            cpack -G DEB --config "$3/CPackConfig.cmake" -B "$work/$name-deb"
    ) >"$log" 2>&1; then
        tail -n 30 "$log"
        echo "FAIL: build $name did not finish (log above)"
        exit 1
    fi
    set -- "$work/$name-deb"/korvandi_*.deb
    [ -f "$1" ] || { echo "FAIL: build $name made no korvandi_*.deb"; exit 1; }
    deb=$1
}

start=$(date +%s)
rm -rf "$work/first" "$work/second" "$work/first-deb" "$work/second-deb"
build first "$work/first/korvandi" "$work/first/korvandi/build" 022 C UTC
first=$deb
build second "$work/second/a longer place/korvandi" "$work/second/out-of-tree build" 077 C.UTF-8 Pacific/Kiritimati
second=$deb
echo "both built in $(($(date +%s) - start)) s"

same_bytes "$first" "$second" "$work/diffoscope.txt"
