#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up and runs every test suite: all of them on the normal
# build and the Windows build, then the unit and end-to-end tests again on
# a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The Windows build first: the normal build's configuration then finds it,
# and its tests under Wine (label windows) run with the rest. Its libraries
# are built once into a cache outside the clone.
"$root/scripts/windows/build.sh"
"$root/scripts/setup.sh" test

# No sound card is needed: the tests play into OpenAL Soft's null driver
# (the one test of a machine without a sound device unsets it).
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

"$root/scripts/with-display.sh" ctest --test-dir "$root/build" --output-on-failure -j2

sanitize="$root/build-sanitize"
cmake -S "$root" -B "$sanitize" -DKORVANDI_SANITIZE=ON -DBUILD_TESTING=ON
cmake --build "$sanitize" -j"$(nproc)"
# The preloaded library keeps Mesa's driver loaded until the leak check; the
# link-order check would otherwise object to it standing before ASan. The
# leak check leaves thread-local storage alone (use_tls=0): at the way out
# of a game without its track, GCC 12's LeakSanitizer now and then found a
# range of dynamic thread-local storage on the main thread that points
# nowhere, and its tracer crashed reading it. The suppressions used are not
# listed: a game must say no more than its own lines.
"$root/scripts/with-display.sh" env \
  LD_PRELOAD="$sanitize/tests/sanitize/libkorvandi_keep_modules.so" \
  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$root/tests/sanitize/leaks.supp:use_tls=0:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$sanitize" -L 'unit|e2e' --output-on-failure -j2
