#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Korvandi needs on Debian 12, places the font and builds.
#   scripts/setup.sh play   packages to build and run the game
#   scripts/setup.sh test   those plus what the test suites use
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-play}"
# shellcheck source=debian-packages.sh
source "$root/scripts/debian-packages.sh"

play_packages=(build-essential cmake pkg-config libsfml-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libsndfile1-dev
  libmpg123-dev libopenal-dev fonts-quicksand)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool librsvg2-bin imagemagick libx11-dev libxtst-dev libxdamage-dev
  desktop-file-utils appstream lintian dpkg-dev clang-format reuse devscripts x11-utils diffoscope
  sox ffmpeg flac vorbis-tools opus-tools lame python3-fonttools fonts-dejavu-core fonts-urw-base35
  fonts-wqy-microhei fonts-noto-cjk python3-brotli)

packages=("${play_packages[@]}")
case "$mode" in
  play) testing=OFF ;;
  test) testing=ON; packages+=("${test_packages[@]}") ;;
  *) echo "setup.sh: unknown mode '$mode' (use play or test)" >&2; exit 2 ;;
esac

install_missing_packages "${packages[@]}"

# The font is Debian's Quicksand (SIL Open Font License), never a copy in git.
font=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
[ -f "$font" ] || { echo "setup.sh: $font is missing; is fonts-quicksand installed?" >&2; exit 1; }
mkdir -p "$root/res/fonts"
ln -sfn "$font" "$root/res/fonts/quicksand.ttf"

cmake -S "$root" -B "$root/build" -DBUILD_TESTING="$testing"
cmake --build "$root/build" -j"$(nproc)"
