#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-lintian.sh BUILD_DIR
# Makes the .deb with CPack into a scratch folder, checks the control fields
# and contents the package promises (of res/, only the game's own files), and runs lintian on it: any error or
# warning fails, and so does any tag on the copyright file, at any level
# (the others are shown).
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf; do
    command -v "$tool" >/dev/null || { echo "check-lintian: $tool is missing" >&2; exit 1; }
done

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
set -- "$tmp"/korvandi_*.deb
[ -f "$1" ] || { echo "check-lintian: cpack made no korvandi_*.deb"; cat "$tmp/cpack.log"; exit 1; }
deb=$1
echo "package: $(basename "$deb")"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = korvandi ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
depends=$(field Depends)
for dep in fonts-quicksand libsfml-graphics2.5 libc6; do
    # the libraries are found by dpkg-shlibdeps, fonts-quicksand is ours
    echo "$depends" | tr ',' '\n' | grep -q "^ *$dep\b" || fail "Depends lacks $dep: $depends"
done

dpkg-deb --contents "$deb" | awk '{print $6}' >"$tmp/contents"
for path in ./usr/games/korvandi ./usr/lib/games/korvandi/korvandi \
    ./usr/share/games/korvandi/res/fonts/quicksand.ttf \
    ./usr/share/man/man6/korvandi.6.gz ./usr/share/doc/korvandi/changelog.gz \
    ./usr/share/doc/korvandi/copyright; do
    grep -qx "$path" "$tmp/contents" || fail "the package lacks $path"
done

# Of res/, the package holds the game's own files and the font's link, and
# nothing else the tree's res/ may hold.
data=./usr/share/games/korvandi/
{
    grep -v '^#' "$(dirname "$0")/../../packaging/shipped-resources.txt"
    echo res/fonts/quicksand.ttf
} | sed "s|^|$data|" | sort >"$tmp/shipped"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | grep "^${data}res/" | sort >"$tmp/packed-res"
comm -13 "$tmp/shipped" "$tmp/packed-res" | sed 's/^/FAIL: not a file of the game'"'"'s own, yet in the package: /'
comm -23 "$tmp/shipped" "$tmp/packed-res" | sed 's/^/FAIL: the package lacks /'
cmp -s "$tmp/shipped" "$tmp/packed-res" || failures=$((failures + 1))

mkdir "$tmp/unpacked"
dpkg-deb --extract "$deb" "$tmp/unpacked"
if readelf --section-headers "$tmp/unpacked/usr/lib/games/korvandi/korvandi" | grep -q '\.symtab'; then
    fail "the game binary is not stripped"
fi
# A new version needs its own changelog entry and AppStream release.
version=$(field Version)
changelog=$(gzip -dc "$tmp/unpacked/usr/share/doc/korvandi/changelog.gz" | sed -n '1s/^korvandi (\([^)]*\)).*/\1/p')
[ "$changelog" = "$version" ] || fail "the newest changelog entry is '$changelog', the package $version"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$tmp/unpacked/usr/share/metainfo/io.github.korvandi.Korvandi.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || fail "the newest AppStream release is '$release', the package $version"
fontlink=$(readlink "$tmp/unpacked/usr/share/games/korvandi/res/fonts/quicksand.ttf" || true)
[ "$fontlink" = ../../../../fonts/truetype/quicksand/Quicksand-Regular.ttf ] ||
    fail "the packaged font link points to '$fontlink'"

status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$tmp/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings (exit $status)"
! grep -q -e ' copyright-' -e 'dep5-' "$tmp/lintian.log" || fail "lintian finds fault with the copyright file"

[ "$failures" -eq 0 ] || { echo "$failures package check(s) failed"; exit 1; }
echo "ok: package fields, contents and lintian"
