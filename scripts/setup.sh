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

play_packages=(build-essential cmake pkg-config libsfml-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev libsndfile1-dev libseccomp-dev
  libmpg123-dev libopenal-dev fonts-quicksand)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool librsvg2-bin imagemagick libx11-dev libxtst-dev libxdamage-dev
  desktop-file-utils appstream lintian dpkg-dev file clang-format reuse devscripts x11-utils diffoscope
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
# It is copied, not linked: a player's cp over a link would write through to
# the system's font. A quicksand.* of the player's own stays as it is; only
# the link an older set-up made gives way to the copy.
font=/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf
[ -f "$font" ] || { echo "setup.sh: $font is missing; is fonts-quicksand installed?" >&2; exit 1; }
fonts="$root/res/fonts"
mkdir -p "$fonts"
if [ -L "$fonts/quicksand.ttf" ] && [ "$(readlink "$fonts/quicksand.ttf")" = "$font" ]; then
  rm "$fonts/quicksand.ttf"
fi
if ! compgen -G "$fonts/quicksand.*" >/dev/null; then
  # Whole or not at all: a copy cut short would pass for the player's own.
  cp "$font" "$fonts/.quicksand.ttf.partial"
  mv "$fonts/.quicksand.ttf.partial" "$fonts/quicksand.ttf"
fi

cmake -S "$root" -B "$root/build" -DBUILD_TESTING="$testing"
cmake --build "$root/build" -j"$(nproc)"
