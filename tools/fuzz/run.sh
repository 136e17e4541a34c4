#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Runs one fuzz target with the options every run uses, the campaign's and
# the test suite's, so that a fault means the same in both:
#   tools/fuzz/run.sh TARGET FUZZ_BUILD_DIR [libFuzzer arguments...]
# An input the game may meet is under 64 KiB. A decode over 2 s or 256 MiB
# is a fault in the real game; instrumented code is a few times slower and
# heavier, and on a busy machine a run waits its turn for the CPU (the
# timeout is wall-clock time), so the fuzzer flags what passes 10 s or asks
# for more than 256 MiB at once, and each candidate is then timed on
# the game's own build (korvandi_probe). The dictionary is the one of the target's formats.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="$1"
out="$2"
shift 2

case "$target" in
  texture) dict="$here/images.dict" ;;
  sound | music) dict="$here/audio.dict" ;;
  font) dict="$here/fonts.dict" ;;
  *) echo "run.sh: unknown target '$target'" >&2; exit 2 ;;
esac

export ALSOFT_DRIVERS=null
export UBSAN_OPTIONS="suppressions=$here/ubsan.supp:halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$here/leaks.supp"
command=("$out/targets/${target}_fuzzer" -max_len=65536 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256
  -dict="$dict" "$@")
if [ "$target" = font ]; then
  # Mesa keeps a few allocations until the process ends.
  export ASAN_OPTIONS=detect_leaks=0
  exec "$root/scripts/with-display.sh" "${command[@]}"
fi
exec "${command[@]}"
