#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the decoders the game calls, libpng, libjpeg-turbo, libsndfile and
# FreeType, from Debian 12's source packages with libFuzzer's coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer, as
# static libraries in a private prefix:
#   tools/fuzz/build-libs.sh [PREFIX]     (default build/fuzz/libs)
# The fuzzers then see which paths of the decoders an input reaches, not
# only ours. A library is built once per pinned version; the codecs
# libsndfile reads through (FLAC, Vorbis, Opus, mpg123) are Debian's own.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="$(realpath -m "${1:-$root/build/fuzz/libs}")"
work="$(dirname "$prefix")/libs-source"

# shellcheck source=../../scripts/debian-packages.sh
source "$root/scripts/debian-packages.sh"
install_missing_packages clang-14 libclang-rt-14-dev dpkg-dev cmake make pkg-config zlib1g-dev libogg-dev \
  libvorbis-dev libflac-dev libopus-dev libmpg123-dev libmp3lame-dev

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g -O1"
# A library is built again when this recipe changes.
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)"

# build NAME SOURCE=VERSION [CMAKE-OPTION...]
build() {
  local name="$1" source="$2"
  shift 2
  local stamp="$prefix/.built-$name-${source//[:=]/_}-$recipe"
  [ -f "$stamp" ] && return 0
  echo "Building an instrumented $source"
  rm -rf "$work/$name"
  mkdir -p "$work/$name"
  (cd "$work/$name" && fetch_debian_source "$work/apt-bookworm" bookworm "${source%%=*}" "${source#*=}") \
    >"$work/$name.log" 2>&1 || {
    echo "build-libs.sh: fetching the source $source failed:" >&2
    tail -n 5 "$work/$name.log" >&2
    return 1
  }
  local dir
  dir="$(find "$work/$name" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
  {
    cmake -S "$dir" -B "$work/$name/build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_PREFIX_PATH="$prefix" "$@" &&
      nice -n 19 cmake --build "$work/$name/build" -j2 &&
      cmake --install "$work/$name/build"
  } >>"$work/$name.log" 2>&1 || {
    echo "build-libs.sh: building $name failed; the end of $work/$name.log:" >&2
    tail -n 20 "$work/$name.log" >&2
    return 1
  }
  touch "$stamp"
  rm -rf "$work/$name"
}

build png libpng1.6=1.6.39-2+deb12u5 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF
# The SIMD code is assembly, which the sanitizers do not see.
build jpeg libjpeg-turbo=1:2.1.5-2 -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# libsndfile's pkg-config file puts its library folder after its prefix:
# given whole, the folder is named twice and the linker finds Debian's.
build sndfile libsndfile=1.2.0-1+deb12u1 -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_PACKAGE_CONFIG=OFF
# Glyphs drawn as Debian's build draws them: gzip and PNG (colour bitmaps)
# on; bzip2, Brotli and HarfBuzz play no part in drawing a glyph.
build freetype freetype=2.12.1+dfsg-5+deb12u4 -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
