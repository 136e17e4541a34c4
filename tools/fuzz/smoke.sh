#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A short run of one target from its committed corpus and the committed
# reproducers, for the test suite: it fails on any fault the fuzzer meets.
#   tools/fuzz/smoke.sh TARGET FUZZ_BUILD_DIR SECONDS
# New inputs go to a scratch folder, never into the committed corpus.
# The seed and the number of runs are fixed, and the seeds are handed over
# in name order (libFuzzer takes a folder's files in the order the file
# system lists them, which differs from one file system to another), so a
# tree makes much the same inputs wherever it lies, and a slower machine
# runs a part of much the same sequence. Not exactly the same: the decoders
# reach a feature or two more or less from run to run, and the mutations
# follow the features. Finding new faults is the campaign's work
# (campaign.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="$1" out="$2" seconds="$3"
scratch="$out/smoke/$target"
rm -rf "$scratch"
mkdir -p "$scratch"
seeds=("$root/tests/fuzz/corpus/$target")
if [ "$target" = font ]; then
  seeds=("$out/seeds/font")
fi
case "$target" in
  texture | sound | font) kinds=("${target}s") ;;
  music) kinds=(music) ;;
esac
for kind in "${kinds[@]}"; do
  if [ -d "$root/tests/fuzz/regressions/$kind" ]; then
    seeds+=("$root/tests/fuzz/regressions/$kind")
  fi
done
# The reproducers that never finish are left out: in the game their worker
# is killed at its deadline, but a fuzzer runs the decoders in its own
# process and would only time out on them.
never_finish=(wav-list-size-wraps.wav)
list="$scratch/seeds"
find "${seeds[@]}" -type f | LC_ALL=C sort | while read -r file; do
  [[ " ${never_finish[*]} " == *" $(basename "$file") "* ]] || printf '%s\n' "$file"
done >"$list"
if grep -q , "$list"; then
  echo "smoke.sh: a seed's name holds a comma, which libFuzzer's list of seeds cannot take: $(grep , "$list" | head -n 1)" >&2
  exit 2
fi
paste -sd, "$list" >"$list.commas"

# The fuzzer meets those hangs again in its own inputs: libsndfile 1.2.0's
# WAVE LIST loop takes a few mutations of a WAVE file (half the seeds of a
# 3000-run sequence hit it). A time-out whose innermost frames are in such a
# library function, with no code of ours called from it, is that hang: the
# run starts again with the next seed, a few times at most. Any other
# time-out is a fault.
known_hangs=(wavlike_subchunk_parse)
most_attempts=4

# known_hang LOG: whether the time-out LOG reports spins inside a known hang.
known_hang() {
  awk -v ours="$root/src/" -v hangs=" ${known_hangs[*]} " '
    BEGIN { known = 0 }
    /ERROR: libFuzzer: timeout/ { report = 1; next }
    report && /^ *#[0-9]+ / {
      if (index($0, ours)) exit
      if (match($0, / in [^ (]+/) && index(hangs, " " substr($0, RSTART + 4, RLENGTH - 4) " ")) { known = 1; exit }
    }
    report && /^SUMMARY/ { exit }
    END { exit !known }' "$1"
}

for ((attempt = 1; ; attempt++)); do
  rm -rf "$scratch/corpus" "$scratch/artifacts"
  mkdir -p "$scratch/corpus" "$scratch/artifacts"
  log="$scratch/log-$attempt"
  if "$here/run.sh" "$target" "$out" -seed="$attempt" -runs=3000 -max_total_time="$seconds" \
    -artifact_prefix="$scratch/artifacts/" -seed_inputs=@"$list.commas" "$scratch/corpus" 2>&1 | tee "$log"; then
    exit 0
  fi
  if ! known_hang "$log"; then
    exit 1
  fi
  echo "smoke.sh: seed $attempt met a hang of ${known_hangs[*]} that the game's decoder worker stops at its deadline"
  if ((attempt == most_attempts)); then
    echo "smoke.sh: every one of $most_attempts seeds met it; no other fault was found"
    exit 0
  fi
done
