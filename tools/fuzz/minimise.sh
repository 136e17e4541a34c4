#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Shrinks an input that faults a decoder to a small one that still does,
# with the gate switched off (the gate stops it, which is the point). Only
# a crash or the malloc limit counts: on a busy machine a wall-clock timeout
# would let the search wander to inputs that are merely slow to schedule.
#   tools/fuzz/minimise.sh TARGET INPUT OUTPUT [SECONDS] [FUZZ_BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="$1" input="$2" output="$3" seconds="${4:-120}" out="${5:-$root/build/fuzz}"
KORVANDI_FUZZ_UNGATED=1 nice -n 19 "$here/run.sh" "$target" "$out" -minimize_crash=1 -timeout=600 \
  -max_total_time="$seconds" -exact_artifact_path="$output" "$input"
