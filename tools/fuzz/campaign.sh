#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Fuzzes one target for a while, at the lowest priority, carrying on from
# where its last run stopped:
#   tools/fuzz/campaign.sh TARGET SECONDS [FUZZ_BUILD_DIR]
# TARGET is texture, sound, music or font. The growing corpus and
# the inputs that fault (crash-*, timeout-*, oom-*, leak-*) stay in
# FUZZ_BUILD_DIR/campaign/TARGET/; each run's log and CPU time are appended
# to its log file there. Faults do not end the run: libFuzzer's fork mode
# records them and goes on.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="$1"
seconds="$2"
out="${3:-$root/build/fuzz}"

"$here/build.sh" "$out" >/dev/null
place="$out/campaign/$target"
mkdir -p "$place/corpus" "$place/artifacts"
log="$place/log"
seeds="$root/tests/fuzz/corpus/$target"
if [ "$target" = font ]; then
  seeds="$out/seeds/font"
fi

# The font target needs a display; the timer runs on it, as /usr/bin/time
# outside xvfb-run counts none of the fuzzer's CPU time.
display=()
if [ "$target" = font ]; then
  display=("$root/scripts/with-display.sh")
fi
run=(nice -n 19 "${display[@]}" /usr/bin/time -f "cpu-seconds %U user %S system, %e wall" -a -o "$log"
  "$here/run.sh" "$target" "$out" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$place/artifacts/"
  "$place/corpus" "$seeds")
echo "=== $(date -u +%FT%TZ) $target for $seconds s" >>"$log"
"${run[@]}" >>"$log" 2>&1
