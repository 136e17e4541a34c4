#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up, then measures the game against plain-SFML references:
# first the Google Benchmark suite (a step, the status line, a drawn frame,
# the start-up), then the start as a player sees it (exec to the mapped
# window and to the first frame), what each costly file dropped into the
# tree adds to it, then the pace of the real window with Right held, a minute
# a run. Arguments go to the pace measurement (--seconds N --rounds R).
# The whole report is also kept in build/benchmarks.txt.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" test
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

pace_options=("$@")
[ "${#pace_options[@]}" -gt 0 ] || pace_options=(--seconds 60 --rounds 3)

{
  echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
  "$root/scripts/with-display.sh" "$root/build/bench/micro/korvandi_bench"
  echo
  "$root/build/bench/startup/korvandi_startup"
  echo
  "$root/bench/startup/costly-files.sh" "$root/build"
  echo
  "$root/build/bench/pace/korvandi_pace" "${pace_options[@]}"
} 2>&1 | tee "$root/build/benchmarks.txt"
