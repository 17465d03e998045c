# SPDX-License-Identifier: MIT
# tessrel-wire --encode on a printed capture writes the capture's bytes;
# with --message, one message of them: the header HEADER (hex), then them.
#   cmake -DCOMMAND=<tessrel-wire, and its emulator> -DTEXT=... -DXDR=... -DOUT=...
#         [-DHEADER=<the message's 16 bytes in hex>] -P encode.cmake
set(flags --encode)
set(want "")
if(DEFINED HEADER)
  list(APPEND flags --message)
  string(TOLOWER "${HEADER}" want)
endif()
execute_process(COMMAND ${COMMAND} ${flags} EnumInfo ${TEXT} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tessrel-wire ${flags} EnumInfo ${TEXT} exited with ${rc}")
endif()
file(READ ${OUT} got HEX)
file(READ ${XDR} capture HEX)
string(APPEND want "${capture}")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "tessrel-wire ${flags} wrote ${got}, not ${want}")
endif()
