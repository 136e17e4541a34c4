#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the pace tool briefly and checks that it measured both programs and
# that neither stepped faster than the game's gate allows: a step needs more
# than 11 whole milliseconds, so 1000/12 = 83.3 steps a second at the most.
# The tool itself checks its reading of the backdrop against the steps the
# reference says it walked.
#
#   check-pace.sh PACE_TOOL
set -uo pipefail

tool=$1
limit=83.4

if ! out=$("$tool" --seconds 3 --rounds 1 2>&1); then
    echo "check-pace: the pace tool could not measure: $(tail -n 1 <<<"$out")"
    exit 1
fi
echo "$out"

failures=0
runs=0
while read -r name pace; do
    runs=$((runs + 1))
    if awk -v pace="$pace" 'BEGIN { exit !(pace <= 0) }'; then
        echo "check-pace: the $name made no steps with Right held"
        failures=$((failures + 1))
    elif awk -v pace="$pace" -v limit="$limit" 'BEGIN { exit !(pace > limit) }'; then
        echo "check-pace: the $name made $pace steps/s, faster than the gate allows ($limit)"
        failures=$((failures + 1))
    fi
done < <(sed -nE 's|^round [0-9]+ +([a-z]+) +(-?[0-9.]+) steps/s.*|\1 \2|p' <<<"$out")

if [ "$runs" -ne 2 ]; then
    echo "check-pace: expected a pace for the game and the reference, found $runs"
    exit 1
fi
[ "$failures" -eq 0 ]
