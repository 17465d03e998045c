# SPDX-License-Identifier: MIT
# The dynamic symbols that libtessrel_wire.so defines are exactly the names
# of its header's TESSREL_WIRE_API declarations (exports/tessrel_wire.txt):
# no internal function or C++ runtime symbol leaks out, none is missing.
#   cmake -DNM=... -DLIBRARY=... -DNAMES=... -P exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" got "${out}")
list(FILTER got INCLUDE REGEX " [A-Za-z] [^ ]+$")
list(TRANSFORM got REPLACE "^.* [A-Za-z] ([^ ]+)$" "\\1")
file(STRINGS ${NAMES} want)
list(SORT got)
list(SORT want)
if(NOT got STREQUAL want)
  set(extra ${got})
  list(REMOVE_ITEM extra ${want})
  set(lost ${want})
  list(REMOVE_ITEM lost ${got})
  message(FATAL_ERROR "libtessrel_wire exports differ from tessrel_wire.h: extra [${extra}], missing [${lost}]")
endif()
list(LENGTH got n)
message(STATUS "libtessrel_wire: ${n} exports, the header's declarations")
