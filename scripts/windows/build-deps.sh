#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs Debian's MinGW-w64, Wine and NSIS, then cross-builds for 64-bit
# Windows what the game links against, from Debian 12's own source packages:
# libogg, libvorbis, libFLAC, FreeType, GoogleTest, libdeflate, zlib, OpenAL
# Soft and SFML.
#   scripts/windows/build-deps.sh            builds what is missing
#   scripts/windows/build-deps.sh --prefix   prints the prefix and nothing else
# Everything lands in a cache outside the clone, KORVANDI_WINDOWS_CACHE or
# ~/.cache/korvandi/mingw-w64. A library is built once per Debian source
# version and set of options (a stamp records them); when one is rebuilt,
# those after it are too, as they may link against it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cache="${KORVANDI_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvandi/mingw-w64}"
prefix="$cache/prefix"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"

if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi

# shellcheck source=../debian-packages.sh
source "$root/scripts/debian-packages.sh"
# apt-get source needs a deb-src entry.
ensure_deb_src

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  dpkg-dev cmake make pkg-config wine64 nsis icoutils librsvg2-bin imagemagick zip unzip xvfb xauth xdotool
  fonts-quicksand x11-utils)
install_missing_packages "${packages[@]}"

# pkg-config must not hand the cross build the host's Linux libraries.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
mkdir -p "$cache/stamps" "$cache/logs"

# The version apt-get source fetches, read off the name of its .dsc (which
# leaves out an epoch).
source_version() {
  apt-get source --only-source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" | head -n 1
}

# with_cmake SOURCE BUILD [CMAKE-OPTION...]: the library's own CMake build.
with_cmake() {
  local source="$1" build="$2"
  shift 2
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVANDI_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" &&
    nice -n 10 cmake --build "$build" -j2 &&
    cmake --install "$build"
}

# zlib's CMake build wants the Windows resource script that Debian's dfsg
# source leaves out; its few C files make the static library directly.
zlib_by_hand() {
  local source="$1" build="$2"
  mkdir -p "$build" "$prefix/include" "$prefix/lib" &&
    for file in "$source"/*.c; do
      case "$(basename "$file")" in example.c | minigzip.c) continue ;; esac
      nice -n 10 x86_64-w64-mingw32-gcc-posix -O2 -c "$file" -o "$build/$(basename "$file" .c).o" || return 1
    done &&
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$build"/*.o &&
    cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
}

# libdeflate's Makefile names its static library as MSVC would; it is
# installed under MinGW's name, with the pkg-config file its install
# target would write.
libdeflate_by_hand() {
  local source="$1"
  local version
  version="$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$source/libdeflate.h")"
  nice -n 10 make -C "$source" -j2 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libdeflatestatic.lib &&
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" &&
    cp "$source/libdeflatestatic.lib" "$prefix/lib/libdeflate.a" &&
    cp "$source/libdeflate.h" "$prefix/include/" &&
    sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
      -e "s|@VERSION@|$version|" "$source/libdeflate.pc.in" >"$prefix/lib/pkgconfig/libdeflate.pc"
}

rebuild_rest=no
# build_library NAME SOURCE-PACKAGE RECIPE [OPTION...]
build_library() {
  local name="$1" package="$2" recipe="$3"
  shift 3
  local version
  version="$(source_version "$package")"
  [ -n "$version" ] || { echo "build-deps.sh: no source package '$package' in the archive" >&2; exit 1; }
  # The options are part of the key: changing them rebuilds the library.
  local stamp
  stamp="$cache/stamps/$name-${version//:/_}-$(echo "$@" | md5sum | cut -c1-8)"
  if [ -f "$stamp" ] && [ "$rebuild_rest" = no ]; then
    return
  fi
  rebuild_rest=yes
  echo "Building $name $version for Windows (log: $cache/logs/$name.log)"
  local work="$cache/src/$name" build="$cache/build/$name"
  rm -rf "$work" "$build"
  mkdir -p "$work"
  local started=$SECONDS
  (cd "$work" && apt-get source --only-source "$package") >"$cache/logs/$name.log" 2>&1 &&
    "$recipe" "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$build" "$@" \
      >>"$cache/logs/$name.log" 2>&1 || {
    echo "build-deps.sh: building $name failed; the end of $cache/logs/$name.log:" >&2
    tail -n 20 "$cache/logs/$name.log" >&2
    exit 1
  }
  rm -f "$cache/stamps/$name-"*
  touch "$stamp"
  echo "  $name took $((SECONDS - started)) s"
  rm -rf "$work" "$build"
}

# FreeType and GoogleTest stand alone. SFML links the codecs in statically
# (it declares FLAC__NO_DLL), so they add no DLLs of their own; FreeType,
# zlib, OpenAL Soft and SFML are DLLs. FLAC's stack protector would need
# MinGW's libssp in every program that links it.
build_library freetype freetype with_cmake -DBUILD_SHARED_LIBS=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_library googletest googletest with_cmake -DBUILD_SHARED_LIBS=OFF
build_library ogg libogg with_cmake -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF
build_library vorbis libvorbis with_cmake -DBUILD_SHARED_LIBS=OFF
build_library flac flac with_cmake -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
# The resource check inflates PNG data with libdeflate, and with zlib where
# libdeflate does not take the stream.
build_library libdeflate libdeflate libdeflate_by_hand
build_library zlib zlib zlib_by_hand
build_library openal openal-soft with_cmake -DALSOFT_UTILS=OFF -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_EXAMPLES=OFF \
  -DALSOFT_TESTS=OFF
build_library sfml libsfml with_cmake -DBUILD_SHARED_LIBS=ON -DSFML_USE_SYSTEM_DEPS=ON -DSFML_BUILD_NETWORK=OFF \
  -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOCS=OFF
