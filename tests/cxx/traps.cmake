# The compile-failure test of the C++ headers: each `#ifdef TRAP_<name>` block
# of traps.cpp must fail to compile with an error matching its `expect:`
# text; the file with no block defined must compile. All blocks are tried,
# and every one that misbehaves is reported.
#   cmake -DCXX=<compiler> -DINCLUDE=<include dir> -DSOURCE=traps.cpp -P traps.cmake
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
  string(FIND "${out}" "${expect}" at)
  if(rc EQUAL 0)
    string(APPEND bad "${name}: compiled, but must not\n")
  elseif(at EQUAL -1)
    string(APPEND bad "${name}: failed without \"${expect}\":\n${out}\n")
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
