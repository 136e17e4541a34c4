#!/usr/bin/env bash
# Sets everything up and runs every test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" test

# No sound card is needed: without this OpenAL Soft tries ALSA and floods
# the output with errors.
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

run=(ctest --test-dir "$root/build" --output-on-failure -j2)
if [ -z "${DISPLAY:-}" ]; then
  # Textures need an X server. -noreset keeps Xvfb from resetting between
  # clients, which otherwise makes about every other connection fail.
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${run[@]}")
fi
"${run[@]}"
