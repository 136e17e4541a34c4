#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A short run of one target from its committed corpus and the committed
# reproducers, for the test suite: it fails on any fault the fuzzer meets.
#   tools/fuzz/smoke.sh TARGET FUZZ_BUILD_DIR SECONDS
# New inputs go to a scratch folder, never into the committed corpus.
# The seed and the number of runs are fixed, so the same tree always makes
# the same inputs, and a slower machine runs a part of the same sequence:
# the test suite's verdict depends on the code, not on chance. Finding new
# faults is the campaign's work (campaign.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="$1" out="$2" seconds="$3"
scratch="$out/smoke/$target"
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
corpora=("$root/tests/fuzz/corpus/$target")
if [ "$target" = font ]; then
  corpora=("$out/seeds/font")
fi
case "$target" in
  texture | sound | font) kinds=("${target}s") ;;
  music) kinds=(music) ;;
esac
# The reproducers that never finish are left out: in the game their worker
# is killed at its deadline, but a fuzzer runs the decoders in its own
# process and would only time out on them.
never_finish=(wav-list-size-wraps.wav)
for kind in "${kinds[@]}"; do
  [ -d "$root/tests/fuzz/regressions/$kind" ] || continue
  mkdir -p "$scratch/regressions/$kind"
  for file in "$root/tests/fuzz/regressions/$kind"/*; do
    name="$(basename "$file")"
    [[ " ${never_finish[*]} " == *" $name "* ]] || cp "$file" "$scratch/regressions/$kind/"
  done
  corpora+=("$scratch/regressions/$kind")
done
exec "$here/run.sh" "$target" "$out" -seed=1 -runs=3000 -max_total_time="$seconds" \
  -artifact_prefix="$scratch/artifacts/" \
  "$scratch/corpus" "${corpora[@]}"
