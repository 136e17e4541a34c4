#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the SFML the game links against (Debian 12's source package, as
# Debian ships it) with AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer's coverage instrumentation, into a private prefix:
#   tools/fuzz/build-sfml.sh [PREFIX]     (default build/fuzz/sfml)
# It builds once; a prefix that holds a finished build is reused. The game's
# own build and package keep using Debian's libsfml.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="${1:-$root/build/fuzz/sfml}"
work="$(dirname "$prefix")/sfml-source"

if [ -f "$prefix/.built" ]; then
  exit 0
fi

# shellcheck source=../../scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
# apt-get source needs a deb-src entry.
ensure_deb_src

packages=(clang-14 libclang-rt-14-dev dpkg-dev cmake make pkg-config libfreetype-dev libopenal-dev libvorbis-dev
  libflac-dev libogg-dev libdeflate-dev zlib1g-dev fonttools fonts-quicksand fonts-urw-base35 libx11-dev libxrandr-dev libxcursor-dev libudev-dev libgl-dev)
install_missing_packages "${packages[@]}"

# The same version as the installed library, not whatever the archive has newest.
source_package="$(dpkg-query -W -f='${source:Package}=${source:Version}' libsfml-graphics2.5)"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get source --only-source "$source_package")
source_dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name '*sfml-*' | head -n 1)"

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g -O1"
cmake -S "$source_dir" -B "$work/build" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
  -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOCS=OFF
nice -n 19 cmake --build "$work/build" -j2
cmake --install "$work/build"
touch "$prefix/.built"
