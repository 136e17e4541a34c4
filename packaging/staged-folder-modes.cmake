# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack between installing into its staging tree and packing it
# (CPACK_PRE_BUILD_SCRIPTS). The install asks for rwxr-xr-x folders, but
# mkdir takes the umask off that, so under umask 077 the package's own
# folders would reach users' machines as rwx------. Every folder of the tree
# (links are left alone) becomes rwxr-xr-x here.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
