#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-launcher.sh BUILD_DIR
# Installs into a staging prefix, moves the whole tree to a path with a space
# in it, puts a stand-in in place of the game binary that prints its working
# directory and its arguments, and starts the launcher in each way a person
# or a desktop would: it must find the binary and the data folder from its
# own location, run from the data folder and hand on every argument intact.
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/staged" >/dev/null
root="$tmp/moved prefix"
mv "$tmp/staged" "$root"

cat >"$root/lib/games/korvandi/korvandi" <<'STANDIN'
#!/bin/sh
pwd -P
for arg in "$@"; do printf '<%s>\n' "$arg"; done
STANDIN
mkdir "$tmp/bin" "$tmp/elsewhere"
ln -s "$root/games/korvandi" "$tmp/bin/korvandi"

expected=$(printf '%s\n' "$(cd "$root/share/games/korvandi" && pwd -P)" \
    '<two words>' '<>' '<*>' '<$HOME>')

failures=0
check() { # NAME COMMAND... (run from $tmp/elsewhere)
    name=$1
    shift
    got=$(cd "$tmp/elsewhere" && "$@" 'two words' '' '*' '$HOME' 2>&1) || got="$got (exit $?)"
    if [ "$got" = "$expected" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        echo "  expected: $(echo "$expected" | tr '\n' ' ')"
        echo "  got:      $(echo "$got" | tr '\n' ' ')"
        failures=$((failures + 1))
    fi
}

check "absolute path" "$root/games/korvandi"
check "relative path" "../moved prefix/games/korvandi"
check "found on PATH" env PATH="$root/games:$PATH" korvandi
check "through a symlink" "$tmp/bin/korvandi"
check "symlink on PATH" env PATH="$tmp/bin:$PATH" korvandi
check "with sh" sh "$root/games/korvandi"

[ "$failures" -eq 0 ] || { echo "$failures launcher case(s) failed"; exit 1; }
