# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's own resource files, by their path from the top of the tree:
# KORVANDI_SHIPPED_RESOURCES, the committed ones of
# packaging/shipped-resources.txt, and KORVANDI_SHIPPED_FONT, the font the
# set-up copies from Debian's fonts-quicksand. The package installs them,
# and the game knows them as its own.
set(list_file ${PROJECT_SOURCE_DIR}/packaging/shipped-resources.txt)
file(STRINGS ${list_file} KORVANDI_SHIPPED_RESOURCES REGEX "^[^#]")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
set(KORVANDI_SHIPPED_FONT res/fonts/quicksand.ttf)
