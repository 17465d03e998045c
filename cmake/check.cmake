# SPDX-License-Identifier: MIT
# tessrel_check: the checking descriptor (include/tessrel_check.h), a
# companion library over the public API of tessrel, never part of it: the
# export table of libtessrel / tessrel.dll stays as it is. Shared or static
# as tessrel itself is; like tessrel it needs nothing but the C runtime.
#
#   tessrel_check / tessrel::check   the library, for users
#   tessrel_check_internal           the same over tessrel_internal, for the
#                                    project's own tests (tests/support)
#   tessrel_check_bench              the checker's cost (bench/check_bench.cpp)
# Installed with its own CMake package (find_package(tessrel_check CONFIG)
# gives tessrel::check) and pkg-config file (tessrel_check.pc), each kind
# beside the other as tessrel's are (cmake/install.cmake): targets files
# tessrel_checkTargets-shared / -static, tessrel_check-static.pc.
set(TESSREL_CHECK_SOURCES src/check/checker.cpp src/check/inspect.cpp)
if(WIN32)
  list(APPEND TESSREL_CHECK_SOURCES src/check/os_win32.cpp)
else()
  list(APPEND TESSREL_CHECK_SOURCES src/check/os_posix.cpp)
endif()

function(tessrel_check_configure target base)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${TESSREL_WARNINGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics
                         -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_libraries(${target} PUBLIC ${base})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  if(NOT WIN32)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PUBLIC Threads::Threads)
  endif()
endfunction()

# Embedded, it is built when the embedder links it or asks for the target,
# not in every `all`; an installing build needs it there.
if(PROJECT_IS_TOP_LEVEL OR TESSREL_INSTALL)
  set(tessrel_check_all "")
else()
  set(tessrel_check_all EXCLUDE_FROM_ALL)
endif()
add_library(tessrel_check ${TESSREL_LIBRARY_TYPE} ${tessrel_check_all} ${TESSREL_CHECK_SOURCES})
add_library(tessrel::check ALIAS tessrel_check)
tessrel_check_configure(tessrel_check tessrel)
set_target_properties(tessrel_check PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
  target_compile_definitions(tessrel_check PUBLIC TESSREL_CHECK_STATIC)
else()
  target_compile_definitions(tessrel_check PRIVATE TESSREL_CHECK_BUILDING_DLL)
  if(WIN32)
    # tessrel_check.dll beside tessrel.dll, importing KERNEL32, the C
    # runtime and tessrel.dll alone.
    set_target_properties(tessrel_check PROPERTIES PREFIX "")
    target_link_options(tessrel_check PRIVATE -static-libgcc -Wl,--no-undefined)
    tessrel_version_resource(tessrel_check tessrel_check "a checking memory descriptor for tessrel")
  elseif(NOT TESSREL_SANITIZE)
    target_link_options(tessrel_check PRIVATE -Wl,--no-undefined)
  endif()
endif()

add_library(tessrel_check_internal STATIC EXCLUDE_FROM_ALL ${TESSREL_CHECK_SOURCES})
tessrel_check_configure(tessrel_check_internal tessrel_internal)
target_compile_definitions(tessrel_check_internal PUBLIC TESSREL_CHECK_STATIC)

if(TESSREL_BENCHMARKS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/check_bench.cpp)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(tessrel_check_bench bench/check_bench.cpp)
    target_link_libraries(tessrel_check_bench PRIVATE tessrel_check benchmark::benchmark)
    target_include_directories(tessrel_check_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench)
    target_compile_options(tessrel_check_bench PRIVATE ${TESSREL_WARNINGS})
  endif()
endif()

# ------------------------------------------------------------------ install
if(NOT TESSREL_INSTALL)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(TESSREL_CHECK_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tessrel_check")
install(TARGETS tessrel_check EXPORT tessrel_checkTargets-${TESSREL_KIND}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/tessrel_check.h include/tessrel_check.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)
install(EXPORT tessrel_checkTargets-${TESSREL_KIND} NAMESPACE tessrel:: DESTINATION ${TESSREL_CHECK_CMAKE_DIR}
        COMPONENT Development)
set_target_properties(tessrel_check PROPERTIES EXPORT_NAME check)
configure_package_config_file(cmake/tessrel_checkConfig.cmake.in
                              "${CMAKE_CURRENT_BINARY_DIR}/tessrel_checkConfig.cmake"
                              INSTALL_DESTINATION ${TESSREL_CHECK_CMAKE_DIR})
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/tessrel_checkConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/tessrel_checkConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/tessrel_checkConfigVersion.cmake"
        DESTINATION ${TESSREL_CHECK_CMAKE_DIR} COMPONENT Development)

# pkg-config, relocatable as tessrel.pc is: the prefix is found from the
# file's own directory.
file(RELATIVE_PATH TESSREL_CHECK_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" TESSREL_CHECK_PC_TO_PREFIX "${TESSREL_CHECK_PC_TO_PREFIX}")
# The static one names its archive by path and requires tessrel-static.pc.
if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
  set(TESSREL_CHECK_PC_NAME tessrel_check-static)
  set(TESSREL_CHECK_PC_REQUIRES tessrel-static)
  set(TESSREL_CHECK_PC_CFLAGS " -DTESSREL_CHECK_STATIC")
  set(TESSREL_CHECK_PC_LIBS
      "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}tessrel_check${CMAKE_STATIC_LIBRARY_SUFFIX}")
  if(NOT WIN32)
    string(APPEND TESSREL_CHECK_PC_LIBS " -pthread")
  endif()
else()
  set(TESSREL_CHECK_PC_NAME tessrel_check)
  set(TESSREL_CHECK_PC_REQUIRES tessrel)
  set(TESSREL_CHECK_PC_CFLAGS "")
  set(TESSREL_CHECK_PC_LIBS "-L\${libdir} -ltessrel_check")
endif()
configure_file(cmake/tessrel_check.pc.in "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_CHECK_PC_NAME}.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_CHECK_PC_NAME}.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
