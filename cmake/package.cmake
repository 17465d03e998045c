# SPDX-License-Identifier: MIT
# What every installed library of the project (tessrel and its companions)
# installs beside itself. A shared and a static build may be installed into
# one prefix, so each kind has files of its own:
#
#   tessrel_install_package(<target> <package> <config template>)
#     the library, and the CMake package <package>: <package>Config.cmake
#     from the template, which picks <package>Targets-shared.cmake or
#     -static.cmake (namespace tessrel::), and <package>ConfigVersion.cmake.
#   tessrel_install_pkgconfig(<template> <name>)
#     <name>.pc from the template (@ONLY).
#
# Both package files find the rest of the installation relative to their
# own location, so an installed tree can be moved: a .pc file's prefix is
# its own directory walked back up through the library directory
# (TESSREL_PC_TO_PREFIX), never the configured prefix.
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

file(RELATIVE_PATH TESSREL_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" TESSREL_PC_TO_PREFIX "${TESSREL_PC_TO_PREFIX}")

function(tessrel_install_package target package template)
  set(dir "${CMAKE_INSTALL_LIBDIR}/cmake/${package}")
  install(TARGETS ${target} EXPORT ${package}Targets-${TESSREL_KIND}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${package}Targets-${TESSREL_KIND} NAMESPACE tessrel:: DESTINATION ${dir} COMPONENT Development)
  configure_package_config_file(${template} "${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake"
                                INSTALL_DESTINATION ${dir})
  # A new major version is a new ABI: only the same major version matches.
  write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake"
                                   COMPATIBILITY SameMajorVersion)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake"
                "${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake"
          DESTINATION ${dir} COMPONENT Development)
endfunction()

function(tessrel_install_pkgconfig template name)
  configure_file(${template} "${CMAKE_CURRENT_BINARY_DIR}/${name}.pc" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${name}.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT Development)
endfunction()
