# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
#   cmake -DSOURCE_DATE=source-date.cmake -DOUTPUT=FILE -P source-date-file.cmake
# Writes SOURCE_DATE_EPOCH, as packaging/source-date.cmake.in finds it, into
# FILE, and leaves FILE untouched while it stays the same: the programs
# relink, and the zip and installer are made again, only when it changes.
include(${SOURCE_DATE})
file(WRITE ${OUTPUT}.new "$ENV{SOURCE_DATE_EPOCH}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
