# SPDX-License-Identifier: MIT
# Whether PROGRAM needs libtessrel at run time, as EXPECT (SHARED or STATIC) says:
#   cmake -DPROGRAM=consumer_c -DEXPECT=STATIC -P linkage.cmake
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed: ${rc}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*libtessrel")
  set(got SHARED)
else()
  set(got STATIC)
endif()
if(NOT got STREQUAL EXPECT)
  message(FATAL_ERROR "${PROGRAM} got the ${got} library, expected ${EXPECT}:\n${dynamic}")
endif()
message(STATUS "${PROGRAM}: the ${got} library")
