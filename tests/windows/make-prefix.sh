#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A fresh Wine prefix for the tests of one ctest run:  make-prefix.sh DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
rm -rf "$1"
mkdir -p "$1"
WINEPREFIX="$(cd "$1" && pwd)"
export WINEPREFIX
"$root/tools/windows/wine.sh" wineboot -i
# Wine finishes setting the prefix up after wineboot returns.
/usr/lib/wine/wineserver -w
