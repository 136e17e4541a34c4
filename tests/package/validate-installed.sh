#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: validate-installed.sh BUILD_DIR desktop|appstream
# Installs into a staging prefix and validates what would be shipped:
#   desktop    desktop-file-validate on the menu entry; its warnings and its
#              "error: (will be fatal in the future)" fail too, although the
#              tool itself exits 0 on them
#   appstream  appstreamcli validate-tree --no-net on the prefix: the metainfo
#              and its link to the desktop entry
set -eu
build=$1
what=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

case $what in
desktop)
    command -v desktop-file-validate >/dev/null ||
        { echo "desktop-file-validate is missing (Debian package desktop-file-utils)"; exit 1; }
    set -- "$tmp"/prefix/share/applications/*.desktop
    [ -f "$1" ] || { echo "no .desktop file under share/applications"; exit 1; }
    status=0
    out=$(desktop-file-validate "$@" 2>&1) || status=$?
    [ -z "$out" ] || echo "$out"
    if [ "$status" -ne 0 ] || echo "$out" | grep -q -e 'error:' -e 'warning:'; then
        echo "FAIL: desktop-file-validate"
        exit 1
    fi
    echo "ok: desktop-file-validate $(basename "$1")"
    ;;
appstream)
    command -v appstreamcli >/dev/null ||
        { echo "appstreamcli is missing (Debian package appstream)"; exit 1; }
    [ -n "$(ls "$tmp"/prefix/share/metainfo/*.metainfo.xml 2>/dev/null)" ] ||
        { echo "no metainfo file under share/metainfo"; exit 1; }
    appstreamcli validate-tree --no-net "$tmp/prefix"
    ;;
*)
    echo "usage: $0 BUILD_DIR desktop|appstream" >&2
    exit 2
    ;;
esac
