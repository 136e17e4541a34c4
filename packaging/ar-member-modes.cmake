# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack once the .deb is made (CPACK_POST_BUILD_SCRIPTS). CPack 3.25
# gives the ar members of the package (debian-binary, control.tar.gz,
# data.tar.gz) the modes its scratch files got from the builder's umask;
# dpkg-deb writes rw-r--r-- whatever the umask, and so does this, so that the
# package's bytes do not depend on who built it. An ar member's header is 60
# bytes: the mode is 8 bytes at offset 40, the size 10 at 48, and the data
# that follows is padded to an even length.
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode")
file(WRITE "${mode_file}" "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "packaging: ${package} is not an ar archive")
  endif()
  file(SIZE "${package}" package_size)
  set(header 8)
  while(header LESS package_size)
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" member_size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "packaging: ${package}: no member size at byte ${size_at}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "packaging: could not set the mode of a member of ${package} (dd: ${status})")
    endif()
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
