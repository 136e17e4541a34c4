#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Fails when the game's binary calls SFML's own file decoders: its bundled
# image decoder and sound readers must never see a file a player dropped
# in. The game decodes with libpng, libjpeg-turbo and libsndfile and hands
# SFML pixels and samples only.
#   tests/binary/check-decoders.sh PROGRAM
set -euo pipefail
program="$1"

# Every entry point that reaches stb_image or SFML's sound readers.
decoders='sf::(Image::loadFrom(File|Memory|Stream)|Texture::loadFrom(File|Memory|Stream)|SoundBuffer::loadFrom(File|Memory|Stream)|InputSoundFile::|Music::openFrom)'

imports="$(nm --dynamic --undefined-only --demangle "$program")"
if ! grep -q 'sf::Texture::loadFromImage' <<<"$imports"; then
  echo "check-decoders: $program imports no sf::Texture::loadFromImage; is it the game?" >&2
  exit 1
fi
if found="$(grep -E "$decoders" <<<"$imports")"; then
  echo "check-decoders: $program calls SFML's file decoders:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-decoders: $program calls none of SFML's file decoders"
