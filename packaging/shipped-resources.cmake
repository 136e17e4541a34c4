# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Install step: the game's own resource files, and nothing else of res/. A
# clone's res/ holds whatever its player put there, under the game's own
# names too, so in a git checkout each file comes from the last commit, as
# the package's times do; outside one, from the tree. The font is not here
# (font-link.cmake).
# Needs KORVANDI_SHIPPED_RESOURCES, KORVANDI_SOURCE_DIR, KORVANDI_DATA_DIR
# (relative to the prefix), KORVANDI_GIT (empty outside a checkout) and
# KORVANDI_EXPORT_ROOT, a folder to take the files out of git into.
if(KORVANDI_GIT)
  # A folder of this install's own: package tests install side by side.
  string(RANDOM LENGTH 12 run)
  set(export "${KORVANDI_EXPORT_ROOT}/shipped-${run}")
endif()
foreach(file IN LISTS KORVANDI_SHIPPED_RESOURCES)
  get_filename_component(folder "${file}" DIRECTORY)
  set(from "${KORVANDI_SOURCE_DIR}/${file}")
  if(KORVANDI_GIT)
    set(from "${export}/${file}")
    get_filename_component(from_folder "${from}" DIRECTORY)
    file(MAKE_DIRECTORY "${from_folder}")
    execute_process(COMMAND "${KORVANDI_GIT}" -C "${KORVANDI_SOURCE_DIR}" cat-file blob "HEAD:${file}"
                    OUTPUT_FILE "${from}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(REMOVE_RECURSE "${export}")
      message(FATAL_ERROR "packaging: ${file} of packaging/shipped-resources.txt is not in the last commit")
    endif()
  endif()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVANDI_DATA_DIR}/${folder}" TYPE FILE FILES "${from}"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
if(KORVANDI_GIT)
  file(REMOVE_RECURSE "${export}")
endif()
