#!/bin/sh
# Usage: play-and-quit.sh LAUNCHER
# Starts LAUNCHER from / (so nothing is found through the caller's working
# directory) on its own Xvfb screen, waits for the "Korvandi" window, lets the
# game run a while, presses Escape and expects exit status 0 in good time.
set -eu

if [ "${KORVANDI_PLAY_IN_XVFB:-}" != 1 ]; then
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || { echo "play-and-quit: $tool is missing" >&2; exit 1; }
    done
    KORVANDI_PLAY_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

launcher=$1
export ALSOFT_DRIVERS=null
log=$(mktemp)
trap 'rm -f "$log"' EXIT

fail() {
    echo "play-and-quit: $*" >&2
    echo "--- the game's output:" >&2
    cat "$log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}

(cd / && exec "$launcher") >"$log" 2>&1 &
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

# A missing asset ends the game soon after the window opens: give it time.
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the game ended by itself after its window appeared"

xdotool windowfocus --sync "$wid" key Escape

tries=0
while kill -0 "$pid" 2>/dev/null; do
    [ "$tries" -lt 40 ] || fail "still running 20 s after Escape"
    sleep 0.5
    tries=$((tries + 1))
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Escape, not 0"
echo "play-and-quit: window $wid came up from /, Escape ended it with 0"
