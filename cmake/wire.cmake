# SPDX-License-Identifier: MIT
# tessrel_wire: the XDR form of every record type (include/tessrel_wire.h),
# a companion library over the public API of tessrel, as tessrel_check is:
# the export table of libtessrel / tessrel.dll stays as it is. Shared or
# static as tessrel itself is; it needs nothing but the C runtime.
#
#   tessrel_wire / tessrel::wire   the library, for users
#   tessrel_wire_internal          the same over tessrel_internal, for the
#                                  project's own tests (tests/support)
#   tessrel_xdrgen                 prints tessrel.x from the field table
#                                  (native builds; wire/tessrel.x is its
#                                  output, committed, and a test compares)
#   tessrel-wire                   the command (tools/tessrel-wire)
# Installed with its own CMake package (find_package(tessrel_wire CONFIG)
# gives tessrel::wire) and pkg-config file (tessrel_wire.pc), each kind
# beside the other as tessrel_check's are.
set(TESSREL_WIRE_SOURCES src/wire/codec.cpp)

if(PROJECT_IS_TOP_LEVEL OR TESSREL_INSTALL)
  set(tessrel_wire_all "")
else()
  set(tessrel_wire_all EXCLUDE_FROM_ALL)
endif()
# The settings of a companion library are the checker's (cmake/check.cmake).
add_library(tessrel_wire ${TESSREL_LIBRARY_TYPE} ${tessrel_wire_all} ${TESSREL_WIRE_SOURCES})
add_library(tessrel::wire ALIAS tessrel_wire)
tessrel_check_configure(tessrel_wire tessrel)
set_target_properties(tessrel_wire PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
  target_compile_definitions(tessrel_wire PUBLIC TESSREL_WIRE_STATIC)
else()
  target_compile_definitions(tessrel_wire PRIVATE TESSREL_WIRE_BUILDING_DLL)
  if(WIN32)
    # tessrel_wire.dll beside tessrel.dll, importing KERNEL32, the C
    # runtime and tessrel.dll alone.
    set_target_properties(tessrel_wire PROPERTIES PREFIX "")
    target_link_options(tessrel_wire PRIVATE -static-libgcc -Wl,--no-undefined)
    tessrel_version_resource(tessrel_wire tessrel_wire "the XDR wire form of tessrel's records")
  elseif(NOT TESSREL_SANITIZE)
    target_link_options(tessrel_wire PRIVATE -Wl,--no-undefined)
  endif()
endif()

add_library(tessrel_wire_internal STATIC EXCLUDE_FROM_ALL ${TESSREL_WIRE_SOURCES})
tessrel_check_configure(tessrel_wire_internal tessrel_internal)
target_compile_definitions(tessrel_wire_internal PUBLIC TESSREL_WIRE_STATIC)

# The exports are the header's TESSREL_WIRE_API declarations: from them the
# build writes exports/tessrel_wire.txt (the names, for the export test) and
# the Debian symbols file exports/libtessrel-wire<major>.symbols, which a
# test holds packaging/debian/ to, as cmake/exports.cmake does for tessrel.
file(STRINGS include/tessrel_wire.h tessrel_wire_decls REGEX "^TESSREL_WIRE_API ")
set(tessrel_wire_names "")
foreach(decl IN LISTS tessrel_wire_decls)
  if(decl MATCHES "TESSREL_CALL (Dmi[A-Za-z0-9_]+)\\(")
    list(APPEND tessrel_wire_names ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT tessrel_wire_names)
set(tessrel_wire_symbols "libtessrel_wire.so.${PROJECT_VERSION_MAJOR} libtessrel-wire${PROJECT_VERSION_MAJOR} #MINVER#
* Build-Depends-Package: libtessrel-dev\n")
foreach(name IN LISTS tessrel_wire_names)
  string(APPEND tessrel_wire_symbols " ${name}@Base ${TESSREL_SYMBOLS_SINCE}\n")
endforeach()
list(JOIN tessrel_wire_names "\n" tessrel_wire_list)
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/exports/tessrel_wire.txt" CONTENT "${tessrel_wire_list}\n")
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/exports/libtessrel-wire${PROJECT_VERSION_MAJOR}.symbols"
     CONTENT "${tessrel_wire_symbols}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS include/tessrel_wire.h)

# The description, made anew at every build from the field table.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(tessrel_xdrgen src/wire/xdrgen.cpp)
  target_include_directories(tessrel_xdrgen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(tessrel_xdrgen PRIVATE ${TESSREL_WARNINGS})
  set(TESSREL_XDR "${CMAKE_CURRENT_BINARY_DIR}/wire/tessrel.x")
  add_custom_command(OUTPUT "${TESSREL_XDR}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/wire"
                     COMMAND tessrel_xdrgen > "${TESSREL_XDR}"
                     DEPENDS tessrel_xdrgen VERBATIM)
  add_custom_target(tessrel_xdr ALL DEPENDS "${TESSREL_XDR}")
endif()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tools/tessrel-wire/main.cpp)
  add_executable(tessrel-wire ${tessrel_wire_all} tools/tessrel-wire/main.cpp)
  target_link_libraries(tessrel-wire PRIVATE tessrel_wire)
  target_compile_options(tessrel-wire PRIVATE ${TESSREL_WARNINGS})
endif()

# ------------------------------------------------------------------ install
if(NOT TESSREL_INSTALL)
  return()
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(TESSREL_WIRE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tessrel_wire")
install(TARGETS tessrel_wire EXPORT tessrel_wireTargets-${TESSREL_KIND}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET tessrel-wire)
  install(TARGETS tessrel-wire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
endif()
install(FILES include/tessrel_wire.h include/tessrel_wire.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)
install(FILES wire/tessrel.x DESTINATION ${CMAKE_INSTALL_DATADIR}/tessrel COMPONENT Development)
install(EXPORT tessrel_wireTargets-${TESSREL_KIND} NAMESPACE tessrel:: DESTINATION ${TESSREL_WIRE_CMAKE_DIR}
        COMPONENT Development)
set_target_properties(tessrel_wire PROPERTIES EXPORT_NAME wire)
configure_package_config_file(cmake/tessrel_wireConfig.cmake.in
                              "${CMAKE_CURRENT_BINARY_DIR}/tessrel_wireConfig.cmake"
                              INSTALL_DESTINATION ${TESSREL_WIRE_CMAKE_DIR})
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/tessrel_wireConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/tessrel_wireConfig.cmake"
              "${CMAKE_CURRENT_BINARY_DIR}/tessrel_wireConfigVersion.cmake"
        DESTINATION ${TESSREL_WIRE_CMAKE_DIR} COMPONENT Development)

# pkg-config, relocatable as tessrel_check.pc is.
if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
  set(TESSREL_WIRE_PC_NAME tessrel_wire-static)
  set(TESSREL_WIRE_PC_REQUIRES tessrel-static)
  set(TESSREL_WIRE_PC_CFLAGS " -DTESSREL_WIRE_STATIC")
  set(TESSREL_WIRE_PC_LIBS "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}tessrel_wire${CMAKE_STATIC_LIBRARY_SUFFIX}")
else()
  set(TESSREL_WIRE_PC_NAME tessrel_wire)
  set(TESSREL_WIRE_PC_REQUIRES tessrel)
  set(TESSREL_WIRE_PC_CFLAGS "")
  set(TESSREL_WIRE_PC_LIBS "-L\${libdir} -ltessrel_wire")
endif()
configure_file(cmake/tessrel_wire.pc.in "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_WIRE_PC_NAME}.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_WIRE_PC_NAME}.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
