#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-copyright-text.sh SOURCE_DIR
# packaging/copyright ends with the CC-BY-SA-4.0 text in Debian's form (every
# line indented by one space, empty lines as " ."), since Debian has no copy
# of it in /usr/share/common-licenses. It must be the text in LICENSES/ word
# for word.
set -eu
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# (sed '$a\' ends the last line, which the licence file leaves open)
sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' -e '$a\' "$src/LICENSES/CC-BY-SA-4.0.txt" >"$tmp/expected"
sed -n '/^License: CC-BY-SA-4.0$/,/^$/{/^License:/d;/^$/d;p;}' "$src/packaging/copyright" >"$tmp/got"

if ! cmp -s "$tmp/expected" "$tmp/got"; then
    echo "FAIL: the CC-BY-SA-4.0 paragraph of packaging/copyright is not LICENSES/CC-BY-SA-4.0.txt:"
    diff -u "$tmp/expected" "$tmp/got" | head -n 40
    exit 1
fi
echo "ok: packaging/copyright carries LICENSES/CC-BY-SA-4.0.txt"
