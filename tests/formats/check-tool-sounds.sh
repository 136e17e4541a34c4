#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sounds as the common tools write them, with the tags and headers they
# add, load through the game's own asset store without a word, together;
# two of them play as the track. The two kinds libsndfile 1.2.0 itself
# refuses, Ogg FLAC and ALAC, are skipped in one line each.
#   tests/formats/check-tool-sounds.sh PROBE
# PROBE is korvandi_probe (tools/fuzz/probe.cpp).
set -euo pipefail
probe="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export ALSOFT_DRIVERS=null

quiet() { "$@" >/dev/null 2>&1 || { echo "check-tool-sounds: $* failed" >&2; exit 1; }; }
sox -D -n -r 44100 -c 2 -b 16 source.wav synth 1 pluck C3 pluck E3 gain -3
mkdir sounds refused
# Each under a name of its own, as the store takes one file for each name.
quiet sox source.wav sounds/sox.wav
quiet sox source.wav -b 24 sounds/sox-24.wav
quiet sox source.wav -e floating-point sounds/sox-float.wav
for kind in flac ogg aiff au caf; do quiet sox source.wav "sounds/sox-$kind.$kind"; done
tags=(-metadata title=Title -metadata artist=Artist)
for kind in wav flac aiff caf w64 mp3; do quiet ffmpeg -i source.wav "${tags[@]}" "sounds/ffmpeg-$kind.$kind"; done
quiet ffmpeg -i source.wav "${tags[@]}" -c:a libvorbis sounds/ffmpeg-ogg.ogg
quiet ffmpeg -i source.wav "${tags[@]}" -c:a libopus sounds/ffmpeg-opus.opus
quiet ffmpeg -i source.wav -c:a mp2 sounds/ffmpeg-mp2.mp2
quiet ffmpeg -i source.wav -rf64 always sounds/ffmpeg-rf64.wav
# Written to a pipe: the FLAC's length and the MP3's Xing header blank.
ffmpeg -loglevel error -i source.wav -f flac - >sounds/ffmpeg-pipe-flac.flac
ffmpeg -loglevel error -i source.wav -f mp3 - >sounds/ffmpeg-pipe-mp3.mp3
quiet flac -T TITLE=Title source.wav -o sounds/flac.flac
quiet oggenc -t Title -a Artist source.wav -o sounds/oggenc.ogg
quiet opusenc --title Title --artist Artist source.wav sounds/opusenc.opus
quiet lame --tt Title --ta Artist --add-id3v2 source.wav sounds/lame.mp3
quiet lame -V 2 --id3v1-only --tt Title source.wav sounds/lame-vbr.mp3
quiet lame -b 32 -m m source.wav sounds/lame-mono.mp3
quiet flac --ogg source.wav -o refused/flac.oga
quiet ffmpeg -i source.wav -c:a alac refused/ffmpeg-alac.caf

fail=0
"$probe" sounds sounds 2>said.txt
if [ -s said.txt ]; then
  echo "check-tool-sounds: the sounds of common tools were not loaded silently:" >&2
  cat said.txt >&2
  fail=1
fi
for track in sounds/ffmpeg-pipe-flac.flac sounds/lame.mp3; do
  "$probe" music "$track" 2>said.txt
  if [ -s said.txt ]; then
    echo "check-tool-sounds: $track did not play silently as the track:" >&2
    cat said.txt >&2
    fail=1
  fi
done
"$probe" sounds refused 2>said.txt
if [ "$(wc -l <said.txt)" -ne 2 ] || [ "$(grep -c '^korvandi: skipping ' said.txt)" -ne 2 ]; then
  echo "check-tool-sounds: Ogg FLAC and ALAC not skipped in one line each:" >&2
  cat said.txt >&2
  fail=1
fi
if [ "$fail" -eq 0 ]; then
  echo "check-tool-sounds: $(find sounds -type f | wc -l) sounds of sox, ffmpeg, flac, oggenc, opusenc and lame load without a word"
fi
exit "$fail"
