# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Install step: res/fonts/quicksand.ttf becomes a link to the Quicksand
# Regular face of Debian's fonts-quicksand instead of a copy. When the prefix
# is the one that holds the system font (the package's /usr), the link is
# relative, as Debian wants for links within /usr; under any other prefix it
# is absolute, so a staged install finds the font too.
# Needs KORVANDI_FONT_DIR (relative to the prefix) and KORVANDI_SYSTEM_FONT.
set(font_dir "${CMAKE_INSTALL_PREFIX}/${KORVANDI_FONT_DIR}")
set(link "$ENV{DESTDIR}${font_dir}/quicksand.ttf")

string(LENGTH "${CMAKE_INSTALL_PREFIX}/" prefix_length)
string(SUBSTRING "${KORVANDI_SYSTEM_FONT}" 0 ${prefix_length} font_head)
if(font_head STREQUAL "${CMAKE_INSTALL_PREFIX}/")
  file(RELATIVE_PATH target "${font_dir}" "${KORVANDI_SYSTEM_FONT}")
else()
  set(target "${KORVANDI_SYSTEM_FONT}")
endif()

message(STATUS "Installing: ${link} -> ${target}")
get_filename_component(link_dir "${link}" DIRECTORY)
file(MAKE_DIRECTORY "${link_dir}")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
