#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-launcher.sh BUILD_DIR
# Installs into a staging prefix, moves the whole tree to a path with a space
# in it, puts a stand-in in place of the game binary that prints its working
# directory, its arguments and the res tree it was given, and starts the
# launcher in each way a person or a desktop would: it must find the binary
# and the data folder from its own location, run from a play folder of its
# own and hand on every argument intact. Then the play folder's res tree:
# the installed files, with a player's own files over them.
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/staged" >/dev/null
root="$tmp/moved prefix"
mv "$tmp/staged" "$root"

cat >"$root/lib/games/korvandi/korvandi" <<'STANDIN'
#!/bin/sh
pwd -P | sed 's/play-[0-9]*$/play-PID/'
echo "own files: $KORVANDI_OWN_FILES"
for arg in "$@"; do printf '<%s>\n' "$arg"; done
find res ! -type d | sort | while read -r file; do echo "$file $(readlink -f "$file")"; done >"$TREE"
STANDIN
mkdir "$tmp/bin" "$tmp/elsewhere" "$tmp/home"
ln -s "$root/games/korvandi" "$tmp/bin/korvandi"
home=$(cd "$tmp/home" && pwd -P)
data=$(cd "$root/share/games/korvandi" && pwd -P)
export HOME="$home" TREE="$tmp/tree"
unset XDG_DATA_HOME XDG_CACHE_HOME

expected=$(printf '%s\n' "$home/.cache/korvandi/play-PID" "own files: $home/.local/share/korvandi" \
    '<two words>' '<>' '<*>' '<$HOME>')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { # NAME COMMAND... (run from $tmp/elsewhere)
    name=$1
    shift
    got=$(cd "$tmp/elsewhere" && "$@" 'two words' '' '*' '$HOME' 2>&1) || got="$got (exit $?)"
    if [ "$got" = "$expected" ]; then
        echo "ok: $name"
    else
        fail "$name"
        echo "  expected: $(echo "$expected" | tr '\n' ' ')"
        echo "  got:      $(echo "$got" | tr '\n' ' ')"
    fi
}

check "absolute path" "$root/games/korvandi"
check "relative path" "../moved prefix/games/korvandi"
check "found on PATH" env PATH="$root/games:$PATH" korvandi
check "through a symlink" "$tmp/bin/korvandi"
check "symlink on PATH" env PATH="$tmp/bin:$PATH" korvandi
check "with sh" sh "$root/games/korvandi"

# An untouched player: every installed file, and the empty folders for their own.
for folder in textures fonts audio/sounds audio/music; do
    [ -d "$home/.local/share/korvandi/res/$folder" ] || fail "no folder res/$folder for the player's own files"
done
(cd "$data" && find res ! -type d | sort | while read -r file; do echo "$file $(readlink -f "$file")"; done) \
    >"$tmp/installed"
cmp -s "$tmp/tree" "$tmp/installed" || { fail "the play folder is not the installed tree" && diff "$tmp/installed" "$tmp/tree"; }

# A player's files, in an XDG_DATA_HOME with a space in it; a relative
# XDG_CACHE_HOME counts for nothing. A file replaces the installed one of
# its name without the extension; the track only under its own whole name.
own="$tmp/my data/korvandi/res"
mkdir -p "$own/textures/old" "$own/fonts" "$own/audio/sounds" "$own/audio/music"
for file in textures/tomblin.jpg textures/tomblin.old.png fonts/mine.otf audio/sounds/hit.flac audio/music/level1.ogg; do
    echo "mine" >"$own/$file"
done
stale="$home/.cache/korvandi/play-2147483646"
mkdir -p "$stale/res"
out=$(cd "$tmp/elsewhere" && XDG_DATA_HOME="$tmp/my data" XDG_CACHE_HOME=cache "$root/games/korvandi" 2>&1) ||
    fail "the launcher failed with the player's files: $out"
echo "$out" | grep -qx "own files: $tmp/my data/korvandi" || fail "XDG_DATA_HOME is not the player's folder: $out"
echo "$out" | grep -qx "$home/.cache/korvandi/play-PID" || fail "a relative XDG_CACHE_HOME was used: $out"
own=$(cd "$own" && pwd -P)
while read -r file target; do
    grep -qx "$file $target" "$tmp/tree" || fail "$file does not lead to $target"
done <<ROWS
res/textures/tomblin.jpg $own/textures/tomblin.jpg
res/textures/tomblin.old.png $own/textures/tomblin.old.png
res/textures/bag_0.png $data/res/textures/bag_0.png
res/fonts/mine.otf $own/fonts/mine.otf
res/fonts/quicksand.ttf $(readlink -f "$data/res/fonts/quicksand.ttf")
res/audio/sounds/hit.flac $own/audio/sounds/hit.flac
res/audio/sounds/jump.wav $data/res/audio/sounds/jump.wav
res/audio/music/level1.ogg $own/audio/music/level1.ogg
res/audio/music/level1.wav $data/res/audio/music/level1.wav
ROWS
for gone in res/textures/tomblin.png res/audio/sounds/hit.wav res/textures/old; do
    ! grep -q "^$gone" "$tmp/tree" || fail "$gone is in the play folder"
done
[ ! -e "$stale" ] || fail "the play folder of a game that has ended is still there"
[ "$(cat "$own/textures/tomblin.jpg")" = mine ] || fail "the player's file changed"

# Nowhere for a player's files: one line, and no game.
out=$(cd "$tmp/elsewhere" && env -u HOME "$root/games/korvandi" 2>&1) && fail "started without HOME: $out"
[ "$out" = "korvandi: neither XDG_DATA_HOME nor HOME is an absolute path: no folder for your own files" ] ||
    fail "without HOME it says: $out"

[ "$failures" -eq 0 ] || { echo "$failures launcher case(s) failed"; exit 1; }
echo "ok: the play folder"
