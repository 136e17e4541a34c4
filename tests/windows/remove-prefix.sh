#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Removes the Wine prefix of one ctest run:  remove-prefix.sh DIR
# Its wineserver first: it lingers a few seconds after the last program and
# writes the registry back into the prefix as it goes.
set -euo pipefail
WINEPREFIX="$1" /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX="$1" /usr/lib/wine/wineserver -w 2>/dev/null || true
rm -rf "$1"
