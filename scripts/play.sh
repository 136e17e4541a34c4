#!/usr/bin/env bash
# Sets everything up and starts the game.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" play
cd "$root"
exec ./build/src/korvandi
