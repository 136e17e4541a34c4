# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# korvandi_hardening: what Debian 12's dpkg-buildflags gives a package with
# hardening=+all (stack protector, _FORTIFY_SOURCE, format security, PIE,
# RELRO and BIND_NOW) plus GCC 12's control-flow protection, and the prefix
# maps that keep the build's folders out of the binaries, so that two builds
# in different places give the same bytes. korvandi_flags carries it to every
# target of ours.
#
# The protections are ELF and glibc ones, so they apply on Linux only. The
# sanitizer build keeps its own flags: _FORTIFY_SOURCE's checked calls stand
# in the way of AddressSanitizer's.
add_library(korvandi_hardening INTERFACE)
if(KORVANDI_SANITIZE)
  return()
endif()

target_compile_options(korvandi_hardening INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# The Windows build's library prefix lies outside both, in a cache of its
# own; GoogleTest's headers write their file names into the unit tests.
if(KORVANDI_WINDOWS_PREFIX)
  target_compile_options(korvandi_hardening INTERFACE -ffile-prefix-map=${KORVANDI_WINDOWS_PREFIX}=prefix)
endif()

if(NOT CMAKE_SYSTEM_NAME STREQUAL Linux)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
# Every target that links this one is built position-independent, and its
# executables are linked with -pie.
set_property(TARGET korvandi_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)

target_compile_options(korvandi_hardening INTERFACE
  -fstack-protector-strong -Wformat -Werror=format-security)
check_cxx_compiler_flag(-fcf-protection KORVANDI_HAVE_CF_PROTECTION)
if(KORVANDI_HAVE_CF_PROTECTION)
  target_compile_options(korvandi_hardening INTERFACE -fcf-protection)
endif()
# _FORTIFY_SOURCE needs the optimiser; glibc warns without it.
target_compile_definitions(korvandi_hardening INTERFACE
  $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>:_FORTIFY_SOURCE=2>)
target_link_options(korvandi_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
