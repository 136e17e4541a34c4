# SPDX-FileCopyrightText: 2026 The Korvandi developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the audio afresh into OUT with SYNTH and fails unless the result is
# byte for byte the committed REF tree (res/audio): same files, same bytes.
#   cmake -DSYNTH=... -DOUT=... -DREF=... -P regenerate_matches.cmake
foreach(v SYNTH OUT REF)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "pass -D${v}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${SYNTH}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SYNTH} ${OUT} failed: ${rc}")
endif()

file(GLOB_RECURSE made RELATIVE "${OUT}" "${OUT}/*.wav")
file(GLOB_RECURSE committed RELATIVE "${REF}" "${REF}/*.wav")
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "the synth writes [${made}] but res/audio holds [${committed}]")
endif()
if(NOT made)
  message(FATAL_ERROR "the synth wrote no .wav file")
endif()

set(differ "")
foreach(f IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${f}" "${REF}/${f}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differ "${f}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "a fresh render differs from the committed file(s): ${differ}\n"
                      "regenerate with: korvandi-synth res/audio (see tools/synth/README.md)")
endif()
list(LENGTH made n)
message(STATUS "${n} files regenerated identically")
