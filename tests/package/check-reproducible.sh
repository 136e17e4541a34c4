#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-reproducible.sh SOURCE_DIR [WORK_DIR]
# Builds the .deb of SOURCE_DIR's last commit twice, from two clones in
# different folders (the second with its build folder outside the clone),
# one after the other, with different umasks, locales and time zones, and
# expects the same bytes. The second clone's res/ holds a player's own
# files, as the README's "Your own files" has them put there: none may
# reach its package, and building must leave them as they were. Where the
# packages differ, diffoscope says how. WORK_DIR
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

for tool in git cmake cpack dpkg-deb; do
    command -v "$tool" >/dev/null || { echo "check-reproducible: $tool is missing" >&2; exit 1; }
done

# A player's files in a clone's res/: beside the game's, in place of one of
# them, a font of each kind the set-up's copy leaves, and a hidden file.
player_files() { # CLONE
    res=$1/res
    mkdir -p "$res/fonts" &&
        printf 'a hero of my own\n' >"$res/textures/tomblin.jpg" &&
        printf 'a backdrop of my own\n' >"$res/textures/background.png" &&
        printf 'broken\n' >"$res/textures/broken.png" &&
        printf 'a sound of my own\n' >"$res/audio/sounds/extra.wav" &&
        printf 'a font of my own\n' >"$res/fonts/quicksand.ttf" &&
        printf 'another font\n' >"$res/fonts/quicksand.otf" &&
        printf 'hidden\n' >"$res/.hidden"
}
player_names='tomblin.jpg broken.png extra.wav quicksand.otf .hidden'

# Every entry of res/ with its kind, mode, time, link and bytes.
res_state() { # CLONE
    (cd "$1/res" && find . -printf '%p %y %m %T@ %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

build() { # NAME CLONE BUILD_DIR UMASK LOCALE TIME_ZONE [player]
    name=$1
    log="$work/$name.log"
    echo "== $name: clone $2, build $3, umask $4, LC_ALL=$5, TZ=$6${7:+, a player's files in res/}"
    if ! (
        umask "$4"
        export LC_ALL="$5" TZ="$6"
        git clone --quiet --no-local "$src" "$2" &&
            if [ -n "${7:-}" ]; then player_files "$2" && res_state "$2" >"$work/$name-res.before"; fi &&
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
clone="$work/second/a longer place/korvandi"
build second "$clone" "$work/second/out-of-tree build" 077 C.UTF-8 Pacific/Kiritimati player
second=$deb
echo "both built in $(($(date +%s) - start)) s"

failures=0
res_state "$clone" >"$work/second-res.after"
if ! cmp -s "$work/second-res.before" "$work/second-res.after"; then
    echo "FAIL: building the package changed the clone's res/:"
    diff "$work/second-res.before" "$work/second-res.after" || true
    failures=$((failures + 1))
fi
for file in $player_names; do
    if dpkg-deb --contents "$second" | awk '{print $6}' | grep -q "/$file\$"; then
        echo "FAIL: the player's $file reached the package"
        failures=$((failures + 1))
    fi
done
same_bytes "$first" "$second" "$work/diffoscope.txt" || failures=$((failures + 1))
[ "$failures" -eq 0 ]
