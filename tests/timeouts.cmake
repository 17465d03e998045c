# SPDX-License-Identifier: MIT
# What every test of this build gets, wherever and whenever it is added:
#
#  - a TIMEOUT: its own if it sets one, else by label (slow 300 s, compiler
#    120 s, anything else 60 s), times TESSREL_TEST_TIMEOUT_SCALE (valgrind
#    and Wine runs raise it), never more than 600 s. A hang fails its test in
#    minutes rather than after ctest's default of 1500 s. The factor is in
#    the test's environment too, for the bounds it waits for itself.
#  - the label `wine` when it runs a program under Wine (a cross build), unless
#    it sets the property TESSREL_NATIVE (it runs on the build machine only);
#    such a test also gets the build's own Wine prefix (WINEPREFIX, in the
#    build folder) and requires the fixture that makes it and starts its
#    server before the first such test, and stops the server after the last
#    (tests/wine/prefix.sh): `ctest -j` in a fresh build folder needs no
#    set-up.
#
# add_test is wrapped so that tests added in any directory, by any later
# CMakeLists.txt, are covered: the wrapper registers one deferred call per
# directory, which sets the properties once the directory is complete (and
# so after its own set_tests_properties).
include_guard(GLOBAL)

set(TESSREL_TEST_TIMEOUT_SCALE 1 CACHE STRING
    "Factor for every test's timeout (valgrind, Wine); the result is capped at 600 s")
set(TESSREL_TEST_TIMEOUT_MAX 600)

# Under Wine: the loader of the target's own width, not Debian's `wine`
# script. That one runs the 32-bit loader, which starts a 64-bit program as
# a process of its own (start.exe /exec) and reports its exit code as wine
# recorded it: 0 when the program was killed by a signal, so that a killed,
# hung test passed, and a kill aimed at the test missed the program.
set(tessrel_under_wine OFF)
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
  set(tessrel_under_wine ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(TESSREL_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(TESSREL_WINE_LOADER NAMES wine64)
  else()
    find_program(TESSREL_WINE_LOADER NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
  endif()
  if(TESSREL_WINE_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSREL_WINE_LOADER})
  endif()
  set(TESSREL_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(tessrel_wine_arch win64)
  else()
    set(tessrel_wine_arch win32)
  endif()
  set(tessrel_wine_environment WINEPREFIX=${TESSREL_WINE_PREFIX} WINEDEBUG=-all)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 tessrel_wine_loader)
  set(tessrel_wine_script ${CMAKE_CURRENT_LIST_DIR}/wine/prefix.sh)
endif()

# The fixture's two tests, as arguments of add_test in ctest's own syntax
# (the hang check's test file) or of CMake's: "start" or "stop".
function(tessrel_wine_fixture_command mode out)
  set(${out} /bin/sh ${tessrel_wine_script} ${mode} ${TESSREL_WINE_PREFIX} ${tessrel_wine_arch} ${tessrel_wine_loader}
      PARENT_SCOPE)
endfunction()

function(tessrel_timeout_for name out)
  get_test_property(${name} TIMEOUT timeout)
  get_test_property(${name} LABELS labels)
  if(NOT timeout)
    if("slow" IN_LIST labels)
      set(timeout 300)
    elseif("compiler" IN_LIST labels)
      set(timeout 120)
    else()
      set(timeout 60)
    endif()
  endif()
  math(EXPR timeout "${timeout} * ${TESSREL_TEST_TIMEOUT_SCALE}")
  if(timeout GREATER TESSREL_TEST_TIMEOUT_MAX)
    set(timeout ${TESSREL_TEST_TIMEOUT_MAX})
  endif()
  set(${out} ${timeout} PARENT_SCOPE)
endfunction()

function(tessrel_finish_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(name IN LISTS tests)
    tessrel_timeout_for(${name} timeout)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
    # The same factor for the bounds inside the tests (support/timeout_scale.h).
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT TESSREL_TEST_TIMEOUT_SCALE=${TESSREL_TEST_TIMEOUT_SCALE})
    get_test_property(${name} TESSREL_NATIVE native)
    if(tessrel_under_wine AND NOT native)
      set_property(TEST ${name} APPEND PROPERTY LABELS wine)
      set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED tessrel_wine)
      set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${tessrel_wine_environment})
    endif()
  endforeach()
endfunction()

function(add_test)
  # Forward the arguments as given, semicolons inside one included.
  set(args "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(REPLACE ";" "\\;" arg "${ARGV${i}}")
    list(APPEND args "${arg}")
  endforeach()
  _add_test(${args})
  get_property(deferred DIRECTORY PROPERTY TESSREL_TESTS_FINISHED SET)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY TESSREL_TESTS_FINISHED ON)
    cmake_language(DEFER CALL tessrel_finish_tests)
  endif()
endfunction()

# tessrel_hang_check(dir): build dir's hang.c and crash.c and register them
# in a test file of their own, <build>/tests/hangcheck (ctest --test-dir),
# not part of the suite: with the suite's emulator and timeout rules, the
# hang with a short timeout of its own.
function(tessrel_hang_check dir)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/hangcheck)
  set(lines "# Expected to fail, both: see tests/timeouts.cmake.\n")
  foreach(name hang crash)
    add_executable(tessrel_${name} ${dir}/${name}.c)
    set_target_properties(tessrel_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${out})
    set(command "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND command "\"${word}\" ")
    endforeach()
    string(APPEND command "\"$<TARGET_FILE:tessrel_${name}>\"")
    string(APPEND lines "add_test(${name} ${command})\n")
  endforeach()
  math(EXPR hang_timeout "5 * ${TESSREL_TEST_TIMEOUT_SCALE}")
  string(APPEND lines "set_tests_properties(hang PROPERTIES TIMEOUT ${hang_timeout})\n")
  math(EXPR crash_timeout "60 * ${TESSREL_TEST_TIMEOUT_SCALE}")
  string(APPEND lines "set_tests_properties(crash PROPERTIES TIMEOUT ${crash_timeout})\n")
  if(tessrel_under_wine)
    # The suite's prefix, made and served by the same fixture.
    foreach(mode start stop)
      tessrel_wine_fixture_command(${mode} command)
      list(JOIN command "\" \"" command)
      string(APPEND lines "add_test(wine_${mode} \"${command}\")\n")
    endforeach()
    string(APPEND lines "set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP tessrel_wine)\n"
                        "set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP tessrel_wine)\n"
                        "set_tests_properties(hang crash PROPERTIES FIXTURES_REQUIRED tessrel_wine "
                        "ENVIRONMENT \"${tessrel_wine_environment}\")\n")
  endif()
  file(GENERATE OUTPUT ${out}/CTestTestfile.cmake CONTENT "${lines}")
endfunction()
