# SPDX-License-Identifier: MIT
# The compile-failure test of the C++ headers: each `#ifdef TRAP_<name>` block
# of traps.cpp must fail to compile with a diagnostic matching its `expect:`
# regular expression; the file with no block defined must compile. All
# blocks are tried, and every one that misbehaves is reported.
#
# Only the diagnostics themselves ("file:line:col: error: ..." and their
# notes) are searched: the source lines a compiler echoes under them would
# match any text of the trap's own code, a misspelling included. Quotes
# differ between compilers and locales: write them as [^ ]* in `expect:`.
#   cmake -DCXX=<compiler> -DINCLUDE=<include dir> -DSOURCE=traps.cpp -P traps.cmake
cmake_policy(VERSION 3.25)
set(flags -std=c++17 -fsyntax-only -I${INCLUDE})
execute_process(COMMAND ${CXX} ${flags} ${SOURCE} RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "traps.cpp without a trap must compile:\n${out}")
endif()

file(STRINGS ${SOURCE} blocks REGEX "^#ifdef TRAP_")
set(bad "")
set(tried 0)
foreach(block IN LISTS blocks)
  if(NOT block MATCHES "^#ifdef (TRAP_[A-Z0-9_]+) +// expect: (.+)$")
    message(FATAL_ERROR "a trap block without its expect: text: ${block}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(expect "${CMAKE_MATCH_2}")
  math(EXPR tried "${tried} + 1")
  execute_process(COMMAND ${CXX} ${flags} -D${name} ${SOURCE}
                  RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_VARIABLE out)
  string(REPLACE ";" "," lines "${out}")
  string(REPLACE "\n" ";" lines "${lines}")
  list(FILTER lines INCLUDE REGEX "^[^ ]+:[0-9]+:[0-9]+: (fatal error|error|note): ")
  set(diagnostics "")
  foreach(line IN LISTS lines)
    string(APPEND diagnostics "${line}\n")
  endforeach()
  string(REGEX MATCH "${expect}" matched "${diagnostics}")
  if(rc EQUAL 0)
    string(APPEND bad "${name}: compiled, but must not\n")
  elseif(NOT matched)
    string(APPEND bad "${name}: failed without \"${expect}\" in a diagnostic:\n${out}\n")
  else()
    message(STATUS "${name}: refused (${expect})")
  endif()
endforeach()
if(tried EQUAL 0)
  message(FATAL_ERROR "no trap blocks found in ${SOURCE}")
endif()
if(bad)
  message(FATAL_ERROR "${bad}")
endif()
