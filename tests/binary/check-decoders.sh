#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Fails when the game's binary calls SFML's own file decoders, or links a
# decoder library itself: its bundled image decoder and sound readers must
# never see a file a player dropped in, and libpng, libjpeg-turbo,
# libsndfile and libmpg123 run only in the decoder worker. The game hands
# SFML pixels and samples only, and fonts it wrote itself from the numbers a
# worker extracted.
#   tests/binary/check-decoders.sh PROGRAM
set -euo pipefail
program="$1"

# Every entry point that reaches stb_image or SFML's sound readers.
decoders='sf::(Image::loadFrom(File|Memory|Stream)|Texture::loadFrom(File|Memory|Stream)|SoundBuffer::loadFrom(File|Memory|Stream)|InputSoundFile::|Music::openFrom)'

imports="$(nm --dynamic --undefined-only --demangle "$program")"
if ! grep -q 'sf::Texture::update' <<<"$imports"; then
  echo "check-decoders: $program imports no sf::Texture::update; is it the game?" >&2
  exit 1
fi
if linked="$(readelf --dynamic "$program" | grep -E 'NEEDED.*(libpng|libjpeg|libsndfile|libmpg123)')"; then
  echo "check-decoders: $program links a decoder library itself:" >&2
  echo "$linked" >&2
  exit 1
fi
if found="$(grep -E "$decoders" <<<"$imports")"; then
  echo "check-decoders: $program calls SFML's file decoders:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-decoders: $program calls none of SFML's file decoders and links no decoder library"
