#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#   with-source-date.sh EPOCH-FILE COMMAND [ARGUMENT...]
# Runs COMMAND with SOURCE_DATE_EPOCH from EPOCH-FILE (source-date-file.cmake
# writes it) and in UTC: MinGW's ld takes the PE link time from
# SOURCE_DATE_EPOCH, and zip writes its entries' times as local DOS times.
set -eu
SOURCE_DATE_EPOCH="$(cat "$1")"
TZ=UTC
export SOURCE_DATE_EPOCH TZ
shift
exec "$@"
