#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#   zip-folder.sh ZIP-PROGRAM ZIP FOLDER
# Zips FOLDER, found in the current folder, with its entries in the order of
# their names (zip -r would take the order the file system lists them in)
# and without the Unix extra fields (-X: owner and the other times), so that
# the zip holds only what the staged folder fixes: names, contents, modes
# and times.
set -eu
rm -f "$2"
find "$3" | LC_ALL=C sort | "$1" -q -X "$2" -@
