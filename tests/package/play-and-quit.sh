#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: play-and-quit.sh [--home DIR] [--shows RRGGBB] LAUNCHER [DESKTOP_ENTRY]
# Starts LAUNCHER from / (so nothing is found through the caller's working
# directory) on an Xvfb screen of its own, waits for the "Korvandi" window,
# lets the game run a while, presses Escape and expects exit status 0 soon.
# The game runs as a player whose home is DIR (by default a fresh folder),
# without XDG folders of its own, so it never touches the caller's. With
# --shows, at least half the window must have that colour before Escape.
# With DESKTOP_ENTRY, the window's class (the second string of its WM_CLASS,
# which SFML takes from the window's title) must be the entry's
# StartupWMClass, by which a dock matches the window to the entry's icon.
set -eu

home=
colour=
while [ $# -gt 0 ]; do
    case $1 in
    --home) home=$2 && shift 2 ;;
    --shows) colour=$2 && shift 2 ;;
    *) break ;;
    esac
done
for tool in Xvfb xdotool xprop ${colour:+import convert}; do
    command -v "$tool" >/dev/null || { echo "play-and-quit: $tool is missing" >&2; exit 1; }
done
launcher=$1
entry=${2:-}
export ALSOFT_DRIVERS=null
tmp=$(mktemp -d)
pid=
xvfb=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
log="$tmp/game.log"

fail() {
    echo "play-and-quit: $*" >&2
    echo "--- the game's output:" >&2
    cat "$log" >&2
    exit 1
}

# A screen of our own, never one that other tests' Korvandi windows are on:
# Xvfb picks a free display number and writes it once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
tries=0
until [ -s "$tmp/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; fail "Xvfb did not start"; }
    [ "$tries" -lt 100 ] || fail "Xvfb gave no display within 10 s"
    sleep 0.1
    tries=$((tries + 1))
done
DISPLAY=:$(cat "$tmp/display")
export DISPLAY
: >"$log"

[ -n "$home" ] || { home="$tmp/home" && mkdir "$home"; }
(cd / && exec env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" "$launcher") >"$log" 2>&1 &
pid=$!

# The window, within 30 s.
wid=
tries=0
while [ -z "$wid" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
    [ "$tries" -lt 60 ] || fail "no Korvandi window after 30 s"
    sleep 0.5
    tries=$((tries + 1))
    wid=$(xdotool search --name '^Korvandi$' 2>/dev/null | head -n 1) || true
done

if [ -n "$entry" ]; then
    expected=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [ -n "$expected" ] || fail "$entry has no StartupWMClass"
    wm_class=$(xprop -id "$wid" WM_CLASS)
    class=$(echo "$wm_class" | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    [ "$class" = "$expected" ] ||
        fail "the window's class is '$class' ($wm_class), the menu entry's StartupWMClass '$expected'"
    echo "play-and-quit: the window's class is the menu entry's StartupWMClass, $class"
fi

# A missing asset ends the game soon after the window opens: give it time.
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself after its window appeared"

if [ -n "$colour" ]; then
    import -silent -window "$wid" "$tmp/frame.png"
    share=$(convert "$tmp/frame.png" -fill black +opaque "#$colour" -fill white -opaque "#$colour" \
        -format '%[fx:round(100*mean)]' info:)
    [ "$share" -ge 50 ] || fail "only $share % of the window is #$colour, not half or more"
    echo "play-and-quit: $share % of the window is #$colour"
fi

xdotool windowfocus --sync "$wid" key Escape

tries=0
while kill -0 "$pid" 2>/dev/null; do
    [ "$tries" -lt 40 ] || fail "still running 20 s after Escape"
    sleep 0.5
    tries=$((tries + 1))
done
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after Escape, not 0"
echo "play-and-quit: window $wid came up from /, Escape ended it with 0"
