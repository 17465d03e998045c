# SPDX-License-Identifier: MIT
# tessrel_wire: the XDR form of every record type (include/tessrel_wire.h),
# a companion library (cmake/companion.cmake: the targets, the package and
# the .pc files it makes), with what goes with it:
#
#   tessrel_wire / tessrel::wire   the library, for users
#   tessrel_wire_internal          the same over tessrel_internal, for the
#                                  project's own tests (tests/support)
#   tessrel_xdrgen                 prints tessrel.x from the field table
#                                  (native builds; wire/tessrel.x is its
#                                  output, committed, and a test compares)
#   tessrel-wire                   the command (tools/tessrel-wire)
tessrel_companion(tessrel_wire SOURCES src/wire/codec.cpp src/wire/text.cpp
                  DESCRIPTION "the XDR wire form of tessrel's records"
                  PC_DESCRIPTION "The XDR wire form of tessrel record trees: encode and decode for every record type")

# The exports are the header's TESSREL_WIRE_API declarations: from them the
# build writes exports/tessrel_wire.txt (the names, for the export test) and
# the Debian symbols file exports/libtessrel-wire<major>.symbols, which a
# test holds packaging/debian/ to, as cmake/exports.cmake does for tessrel.
file(STRINGS include/tessrel_wire.h tessrel_wire_names REGEX "^TESSREL_WIRE_API .*TESSREL_CALL Dmi[A-Za-z0-9_]+\\(")
list(TRANSFORM tessrel_wire_names REPLACE "^.*TESSREL_CALL (Dmi[A-Za-z0-9_]+)\\(.*$" "\\1")
list(SORT tessrel_wire_names)
list(JOIN tessrel_wire_names "\n" tessrel_wire_list)
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/exports/tessrel_wire.txt" CONTENT "${tessrel_wire_list}\n")
tessrel_write_symbols("${PROJECT_BINARY_DIR}/exports" libtessrel_wire libtessrel-wire ${tessrel_wire_names})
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
  add_executable(tessrel-wire ${TESSREL_COMPANION_ALL} tools/tessrel-wire/main.cpp)
  target_link_libraries(tessrel-wire PRIVATE tessrel_wire)
  target_compile_options(tessrel-wire PRIVATE ${TESSREL_WARNINGS})
endif()

# The library, its headers and package files are installed as the
# checker's are (tessrel_companion); the command and the description too.
if(TESSREL_INSTALL)
  if(TARGET tessrel-wire)
    install(TARGETS tessrel-wire RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  endif()
  install(FILES wire/tessrel.x DESTINATION ${CMAKE_INSTALL_DATADIR}/tessrel COMPONENT Development)
endif()
