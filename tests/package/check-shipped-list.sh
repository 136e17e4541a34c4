#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-shipped-list.sh SOURCE_DIR
# The package installs packaging/shipped-resources.txt and nothing else of
# res/: every file it lists must be committed, and every committed file
# under res/ must be listed, or the package would lack it.
set -eu
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

grep -v '^#' "$src/packaging/shipped-resources.txt" | sort >"$tmp/listed"
git -C "$src" ls-files res | sort >"$tmp/committed"

failures=0
for path in $(comm -23 "$tmp/listed" "$tmp/committed"); do
    echo "FAIL: $path is listed in packaging/shipped-resources.txt but not committed"
    failures=$((failures + 1))
done
for path in $(comm -13 "$tmp/listed" "$tmp/committed"); do
    echo "FAIL: $path is committed but not listed in packaging/shipped-resources.txt"
    failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "ok: the shipped list names the $(wc -l <"$tmp/listed") committed files under res/"
