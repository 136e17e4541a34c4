#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check-hardening.sh BUILD_DIR
# Installs the game stripped, as the package has it, into a staging prefix
# and runs Debian's hardening-check on the game and its decoder: PIE, the stack protector,
# RELRO and BIND_NOW must be there. Two of its checks cannot pass here, so
# they are shown but not required:
#   Fortify Source: the game is built with _FORTIFY_SOURCE=2, but its only
#     calls that have checked forms (memcpy, memmove, memset, from the
#     standard library's containers) write to heap blocks whose size the
#     compiler cannot see, so none becomes a checked call, and
#     hardening-check takes that for "no".
#   Control flow integrity: our code is compiled with -fcf-protection, but
#     the ELF note that says so is the AND of every object linked in, and
#     Debian 12's start files from glibc (Scrt1.o, crti.o, crtn.o) carry none,
#     so no program linked on Debian 12 gets it.
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

command -v hardening-check >/dev/null ||
    { echo "check-hardening: hardening-check is missing (Debian package devscripts)" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" --strip >/dev/null
hardening-check --verbose --nofortify --nocfprotection "$tmp/prefix/lib/games/korvandi/korvandi" \
    "$tmp/prefix/lib/games/korvandi/korvandi-decoder"
