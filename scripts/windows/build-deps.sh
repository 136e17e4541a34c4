#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs Debian's MinGW-w64, Wine and NSIS, then cross-builds for 64-bit
# Windows what the game links against, from the Debian source packages and
# versions that scripts/windows/debian-sources pins.
#   scripts/windows/build-deps.sh            builds what is missing
#   scripts/windows/build-deps.sh --prefix   prints the prefix and nothing else
# Everything lands in a cache outside the clone, KORVANDI_WINDOWS_CACHE or
# ~/.cache/korvandi/mingw-w64. A library is built once per pinned version
# and set of options (a stamp records them); when one is rebuilt, those
# after it are too, as they may link against it. Each shipped library's
# licence texts land in the prefix's share/licenses/korvandi.
# Two caches built from nothing, wherever they lie, give the same DLLs: each
# library's build runs with SOURCE_DATE_EPOCH the time of its own source (the
# PE link times, and __DATE__ where a source uses it), the cache's folder
# is mapped out of the file names the compiler writes (__FILE__: Opus's
# assertion texts, which land in libsndfile's DLL, named it), and the
# toolchain's own libraries are linked through folders inside the prefix
# (MinGW's ld orders a program's imports by the path of each import library).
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
# python3-fonttools draws the fonts the unit tests check.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  dpkg-dev cmake make pkg-config wine64 nsis icoutils librsvg2-bin imagemagick zip unzip xvfb xauth xdotool
  fonts-quicksand x11-utils python3-fonttools)
install_missing_packages "${packages[@]}"

# pkg-config must not hand the cross build the host's Linux libraries.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
mkdir -p "$cache/stamps" "$cache/logs"
# Part of every library's stamp, as its options and the toolchain file are.
# CMake takes CFLAGS and CXXFLAGS from the environment where a build does
# not set its own.
common_flags="-ffile-prefix-map=$cache=."
export CFLAGS="$common_flags" CXXFLAGS="$common_flags"
toolchain_key="$(md5sum <"$toolchain" | cut -c1-8)"

# MinGW-w64's libraries (the C runtime, Windows's import libraries) and
# GCC's (libstdc++, libgcc), through links inside the prefix, where the
# toolchain file points the linker and CMake's searches. MinGW's ld orders
# a DLL's imports by the paths of the import libraries they come from: were
# these under /usr while the prefix's own lie under the cache, a cache whose
# path sorts after /usr/lib/gcc would order them otherwise than one under
# /home or /root.
mkdir -p "$prefix/toolchain"
ln -sfn "/usr/x86_64-w64-mingw32" "$prefix/toolchain/mingw"
ln -sfn "$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)")" "$prefix/toolchain/gcc"

# The pins: version, suite and licence files of each source package.
declare -A pinned_version=() pinned_suite=() pinned_licences=()
while read -r package version suite licences; do
  case "$package" in '' | '#'*) continue ;; esac
  pinned_version[$package]="$version" pinned_suite[$package]="$suite" pinned_licences[$package]="$licences"
done <"$root/scripts/windows/debian-sources"

# fetch_source PACKAGE: the pinned source, unpacked in the current folder,
# through an apt configuration of the suite's own in the cache. Trixie's
# .dsc and Debian changes are not served here, only its upstream tarball,
# which apt checks against the index and which is all a MinGW build needs.
fetch_source() {
  local package="$1" version="${pinned_version[$1]}" suite="${pinned_suite[$1]}"
  case "$suite" in
    bookworm) fetch_debian_source "$cache/apt-$suite" "$suite" "$package" "$version" ;;
    trixie)
      debian_source_apt "$cache/apt-$suite" "$suite" source --download-only --tar-only "$package=$version" &&
        tar -xf "$package"_*.orig.tar.*
      ;;
    *) echo "build-deps.sh: $package: unknown suite '$suite'" >&2 && return 1 ;;
  esac
}

# source_time SOURCE: the time of the unpacked source, as Debian's own build
# of it takes SOURCE_DATE_EPOCH: its newest changelog entry. A source that
# comes as the upstream tarball alone has no changelog; its newest file,
# whose time tar kept, stands in.
source_time() {
  local source="$1"
  if [ -f "$source/debian/changelog" ]; then
    dpkg-parsechangelog -l "$source/debian/changelog" -STimestamp
  else
    find "$source" -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d . -f 1
  fi
}

licences="$prefix/share/licenses/korvandi"
# keep_licence PACKAGE SOURCE: the package's licence files, one text.
keep_licence() {
  local package="$1" source="$2" file
  [ "${pinned_licences[$package]}" != - ] || return 0
  mkdir -p "$licences"
  for file in ${pinned_licences[$package]}; do
    [ -f "$source/$file" ] || { echo "build-deps.sh: $package has no $file" >&2 && return 1; }
    printf '%s %s: %s\n\n' "$package" "${pinned_version[$package]}" "$file"
    cat "$source/$file"
    printf '\n\n'
  done >"$licences/$package.txt"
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

# with_configure SOURCE BUILD [CONFIGURE-OPTION...] [-- MAKE-VARIABLE...]:
# an Autotools build, for a source whose CMake build is incomplete. The
# make variables, given to both the build and the install, narrow what a
# source without a configure switch for it builds.
with_configure() {
  local source="$1" build="$2"
  shift 2
  local options=() variables=()
  while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ "$#" -eq 0 ] || { shift && variables=("$@"); }
  mkdir -p "$build" &&
    (cd "$build" && "$source/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
      CC=x86_64-w64-mingw32-gcc-posix "${options[@]}") &&
    nice -n 10 make -C "$build" -j2 "${variables[@]}" &&
    make -C "$build" install "${variables[@]}"
}

# zlib's CMake build wants the Windows resource script that Debian's dfsg
# source leaves out; its few C files make the static library directly.
zlib_by_hand() {
  local source="$1" build="$2"
  mkdir -p "$build" "$prefix/include" "$prefix/lib" &&
    for file in "$source"/*.c; do
      case "$(basename "$file")" in example.c | minigzip.c) continue ;; esac
      # shellcheck disable=SC2086 # the flags are words
      nice -n 10 x86_64-w64-mingw32-gcc-posix $CFLAGS -O2 -c "$file" -o "$build/$(basename "$file" .c).o" || return 1
    done &&
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$build"/*.o &&
    cp "$source/zlib.h" "$source/zconf.h" "$prefix/include/"
}

rebuild_rest=no
# build_library NAME SOURCE-PACKAGE RECIPE [OPTION...]
build_library() {
  local name="$1" package="$2" recipe="$3"
  shift 3
  local version="${pinned_version[$package]:-}"
  [ -n "$version" ] || { echo "build-deps.sh: $package is not pinned in scripts/windows/debian-sources" >&2; exit 1; }
  # The options are part of the key: changing them rebuilds the library.
  local stamp
  stamp="$cache/stamps/$name-${version//:/_}-$(echo "$common_flags" "$toolchain_key" "$@" | md5sum | cut -c1-8)"
  if [ -f "$stamp" ] && [ "$rebuild_rest" = no ]; then
    return
  fi
  rebuild_rest=yes
  echo "Building $name $version for Windows (log: $cache/logs/$name.log)"
  local work="$cache/src/$name" build="$cache/build/$name" source
  rm -rf "$work" "$build"
  mkdir -p "$work"
  local started=$SECONDS
  { (cd "$work" && fetch_source "$package") >"$cache/logs/$name.log" 2>&1 &&
    source="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" &&
    SOURCE_DATE_EPOCH="$(source_time "$source")" &&
    echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" >>"$cache/logs/$name.log" &&
    export SOURCE_DATE_EPOCH &&
    keep_licence "$package" "$source" >>"$cache/logs/$name.log" 2>&1 &&
    "$recipe" "$source" "$build" "$@" >>"$cache/logs/$name.log" 2>&1; } || {
    echo "build-deps.sh: building $name failed; the end of $cache/logs/$name.log:" >&2
    tail -n 20 "$cache/logs/$name.log" >&2
    exit 1
  }
  rm -f "$cache/stamps/$name-"*
  touch "$stamp"
  echo "  $name took $((SECONDS - started)) s"
  rm -rf "$work" "$build"
}

# Static libraries go into the program or DLL that links them: the codecs
# into SFML's audio DLL and into libsndfile's, libpng, libjpeg and zlib into
# the decoder, libpng and zlib into FreeType's DLL too. FreeType,
# libsndfile, OpenAL Soft and SFML are DLLs. FLAC's and
# Opus's stack protectors and Opus's fortified string calls would need
# MinGW's libssp in every program that links them; FLAC__NO_DLL tells FLAC's
# headers that it is linked in.
build_library googletest googletest with_cmake -DBUILD_SHARED_LIBS=OFF
build_library ogg libogg with_cmake -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF
build_library vorbis libvorbis with_cmake -DBUILD_SHARED_LIBS=OFF
build_library flac flac with_cmake -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
# Opus's release tarball lacks a file its own CMake build includes.
build_library opus opus with_configure --disable-shared --enable-static --disable-doc --disable-extra-programs \
  --disable-stack-protector CFLAGS="$common_flags -O2 -D_FORTIFY_SOURCE=0"
# libpng inflates with zlib.
build_library zlib zlib zlib_by_hand
build_library png libpng1.6 with_cmake -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
# The libjpeg API only, without TurboJPEG; the SIMD parts would need NASM.
build_library jpeg libjpeg-turbo with_cmake -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# MP3 as Debian's libsndfile has it: written through LAME (the encoder
# alone, statically), read through libmpg123, a DLL the game reads MP3
# through too. mpg123 1.31's configure has no switch to leave out its
# player, libout123 and libsyn123 (half of its build time, and libout123's
# DLL holds the cache's folder as text); its one Makefile is told to build
# and install libmpg123 alone, without the output modules' install step.
build_library lame lame with_configure --disable-shared --enable-static --disable-frontend --disable-decoder \
  --disable-gtktest CFLAGS="$common_flags -O2"
build_library mpg123 mpg123 with_configure --enable-shared --disable-static --disable-modules \
  CFLAGS="$common_flags -O2" -- lib_LTLIBRARIES=src/libmpg123/libmpg123.la noinst_LTLIBRARIES=src/compat/libcompat.la \
  bin_PROGRAMS= pkglib_LTLIBRARIES= nodist_include_HEADERS=src/libmpg123/mpg123.h pkgconfig_DATA=libmpg123.pc \
  dist_man_MANS=
build_library sndfile libsndfile with_cmake -DBUILD_SHARED_LIBS=ON -DENABLE_COMPATIBLE_LIBSNDFILE_NAME=ON \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF \
  "-DCMAKE_C_FLAGS=$common_flags -DFLAC__NO_DLL"
# The library and its backends (WASAPI, DirectSound, wave file, null),
# without the utilities, examples, EAX, HRTF data and sample configuration.
build_library openal openal-soft with_cmake -DLIBTYPE=SHARED -DALSOFT_EXAMPLES=OFF -DALSOFT_UTILS=OFF \
  -DALSOFT_TESTS=OFF -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF \
  -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_EAX=OFF -DALSOFT_BACKEND_WINMM=OFF -DALSOFT_INSTALL_CONFIG=OFF \
  -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF
# FreeType reads the glyphs of colour fonts through the static libpng and
# zlib above, built into its DLL. Brotli, which WOFF2 is packed with, stays
# out: the archive serves Debian 12's source of it only without the fix of
# 1.0.9-2+deb12u1 for an out-of-bounds write in its decoder, which every
# WOFF2 a player drops in would go through.
build_library freetype freetype with_cmake -DBUILD_SHARED_LIBS=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_REQUIRE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build_library sfml libsfml with_cmake -DBUILD_SHARED_LIBS=ON -DSFML_USE_SYSTEM_DEPS=ON -DSFML_BUILD_NETWORK=OFF \
  -DSFML_BUILD_EXAMPLES=OFF -DSFML_BUILD_DOCS=OFF

# MinGW's runtime DLLs, shipped too, bring the texts of the Debian packages
# they come from; a library no longer pinned leaves no text behind.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$licences/gcc-mingw-w64.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$licences/mingw-w64.txt"
for text in "$licences"/*.txt; do
  name="$(basename "$text" .txt)"
  case "$name" in gcc-mingw-w64 | mingw-w64) continue ;; esac
  [ -n "${pinned_version[$name]:-}" ] || rm -f "$text"
done
