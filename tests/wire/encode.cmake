# SPDX-License-Identifier: MIT
# tessrel-wire --encode on a printed capture writes the capture's bytes.
#   cmake -DCOMMAND=<tessrel-wire, and its emulator> -DTEXT=... -DXDR=... -DOUT=... -P encode.cmake
execute_process(COMMAND ${COMMAND} --encode EnumInfo ${TEXT} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tessrel-wire --encode EnumInfo ${TEXT} exited with ${rc}")
endif()
file(READ ${OUT} got HEX)
file(READ ${XDR} want HEX)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "tessrel-wire --encode wrote ${got}, not the capture's ${want}")
endif()
