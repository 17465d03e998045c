# SPDX-License-Identifier: MIT
# tessrel_check: the checking descriptor (include/tessrel_check.h), a
# companion library (cmake/companion.cmake: the targets, the package and
# the .pc files it makes), and the checker's cost:
#
#   tessrel_check / tessrel::check   the library, for users
#   tessrel_check_internal           the same over tessrel_internal, for the
#                                    project's own tests (tests/support)
#   tessrel_check_bench              the checker's cost (bench/check_bench.cpp)
set(TESSREL_CHECK_SOURCES src/check/checker.cpp src/check/inspect.cpp)
if(WIN32)
  list(APPEND TESSREL_CHECK_SOURCES src/check/os_win32.cpp)
else()
  list(APPEND TESSREL_CHECK_SOURCES src/check/os_posix.cpp)
endif()

tessrel_companion(tessrel_check SOURCES ${TESSREL_CHECK_SOURCES} THREADS
                  DESCRIPTION "a checking memory descriptor for tessrel"
                  PC_DESCRIPTION "The checking memory descriptor of tessrel: leaks, mixed descriptors, overruns, failure sweeps")

if(TESSREL_BENCHMARKS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/check_bench.cpp)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(tessrel_check_bench bench/check_bench.cpp)
    target_link_libraries(tessrel_check_bench PRIVATE tessrel_check benchmark::benchmark)
    target_include_directories(tessrel_check_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench)
    target_compile_options(tessrel_check_bench PRIVATE ${TESSREL_WARNINGS})
  endif()
endif()
