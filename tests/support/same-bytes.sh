# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sourced by the reproducibility checks (POSIX sh).
# same_bytes FIRST SECOND REPORT: true when the two builds' files hold the
# same bytes; otherwise says so, shows where with diffoscope (its whole
# account kept in REPORT), and is false.
same_bytes() {
    name=$(basename "$1")
    if cmp -s "$1" "$2"; then
        echo "ok: the two builds gave the same $name, sha256 $(sha256sum <"$1" | cut -d ' ' -f 1)"
        return 0
    fi
    echo "FAIL: the two builds of $name differ"
    if command -v diffoscope >/dev/null; then
        diffoscope --text "$3" "$1" "$2" >/dev/null 2>&1 || true
        head -n 300 "$3"
    else
        echo "(diffoscope, Debian package diffoscope, would say where)"
        cmp "$1" "$2" || true
    fi
    return 1
}
