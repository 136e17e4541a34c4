# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# 64-bit Windows from Debian's MinGW-w64, the variant with POSIX threads:
# std::thread and std::mutex, which SFML and OpenAL Soft use, need it.
# KORVANDI_WINDOWS_PREFIX names the prefix scripts/windows/build-deps.sh
# installs the libraries into; packages are looked up there and in the
# compiler's own tree, never in the build machine's /usr.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(korvandi_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${korvandi_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${korvandi_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${korvandi_triple}-windres)

# try_compile projects read this file again; they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANDI_WINDOWS_PREFIX)
# MinGW-w64's and GCC's own libraries through the prefix's links to them
# (build-deps.sh makes them): MinGW's ld orders a program's imports by the
# paths of the import libraries, so these paths must not depend on where
# the prefix lies relative to /usr.
set(korvandi_toolchain_links ${KORVANDI_WINDOWS_PREFIX}/toolchain)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-L${korvandi_toolchain_links}/mingw/lib -L${korvandi_toolchain_links}/gcc")
endforeach()
set(CMAKE_FIND_ROOT_PATH ${korvandi_toolchain_links}/mingw ${KORVANDI_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks only in the private prefix, never at the host's Linux
# libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${KORVANDI_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
