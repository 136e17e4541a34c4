#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Korvandi needs on Debian 12, places the font and builds.
#   scripts/setup.sh play   packages to build and run the game
#   scripts/setup.sh test   those plus what the test suites use
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-play}"

play_packages=(build-essential cmake pkg-config libsfml-dev zlib1g-dev fonts-quicksand)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool librsvg2-bin imagemagick libx11-dev libxtst-dev libxdamage-dev
  desktop-file-utils appstream lintian dpkg-dev clang-format reuse devscripts x11-utils diffoscope)

packages=("${play_packages[@]}")
case "$mode" in
  play) testing=OFF ;;
  test) testing=ON; packages+=("${test_packages[@]}") ;;
  *) echo "setup.sh: unknown mode '$mode' (use play or test)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The font is Debian's Quicksand (SIL Open Font License), never a copy in git.
font=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
[ -f "$font" ] || { echo "setup.sh: $font is missing; is fonts-quicksand installed?" >&2; exit 1; }
mkdir -p "$root/res/fonts"
ln -sfn "$font" "$root/res/fonts/quicksand.ttf"

cmake -S "$root" -B "$root/build" -DBUILD_TESTING="$testing"
cmake --build "$root/build" -j"$(nproc)"
