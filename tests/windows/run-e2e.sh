#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs one end-to-end test by the name ctest gives it on Linux:
#   run-e2e.sh KORVANDI_E2E Suite.Test   or   Suite.Test/RowName
# A table's rows are numbered inside GoogleTest; the number is looked up
# from the row's printed name.
set -euo pipefail
binary="$1" name="$2"
filter="$name"
case "$name" in
  */*)
    base="${name%/*}" row="${name##*/}"
    number="$("$binary" --gtest_list_tests --gtest_filter="$base/*" |
      sed -n "s|^  *[^ ]*/\([0-9]*\)  *# GetParam() = $row\$|\1|p")"
    [ -n "$number" ] || { echo "run-e2e.sh: no row named $row in $base" >&2; exit 1; }
    filter="$base/$number"
    ;;
esac
exec "$binary" --gtest_filter="$filter"
