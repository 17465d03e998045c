# SPDX-License-Identifier: MIT
# Install rules: the headers, the library, a CMake package
# (find_package(tessrel CONFIG) gives tessrel::tessrel) and a pkg-config
# file. Both package files find the rest of the installation relative to
# their own location, so an installed tree can be moved.
#
# A shared and a static build may be installed into one prefix: each has a
# targets file of its own (tessrelTargets-shared.cmake, -static.cmake), from
# which tessrelConfig.cmake picks one (TESSREL_SHARED_LIBS), and a
# pkg-config file of its own (tessrel.pc, tessrel-static.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSREL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tessrel")

install(TARGETS tessrel EXPORT tessrelTargets-${TESSREL_KIND}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
# valgrind's suppressions for the block the library keeps at exit (the file
# says why), for programs that use it.
if(NOT WIN32)
  install(FILES packaging/tessrel.supp DESTINATION ${CMAKE_INSTALL_DATADIR}/tessrel COMPONENT Development)
endif()
install(EXPORT tessrelTargets-${TESSREL_KIND} NAMESPACE tessrel:: DESTINATION ${TESSREL_CMAKE_DIR}
        COMPONENT Development)

configure_package_config_file(cmake/tessrelConfig.cmake.in "${CMAKE_CURRENT_BINARY_DIR}/tessrelConfig.cmake"
                              INSTALL_DESTINATION ${TESSREL_CMAKE_DIR})
# A new major version is a new ABI: only the same major version matches.
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/tessrelConfigVersion.cmake"
                                 COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/tessrelConfig.cmake" "${CMAKE_CURRENT_BINARY_DIR}/tessrelConfigVersion.cmake"
        DESTINATION ${TESSREL_CMAKE_DIR} COMPONENT Development)

# pkg-config: the prefix is the .pc file's own directory walked back up
# through the library directory, never the configured prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(WARNING "tessrel.pc is relocatable only with relative CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR")
endif()
file(RELATIVE_PATH TESSREL_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" TESSREL_PC_TO_PREFIX "${TESSREL_PC_TO_PREFIX}")
# The static one names the archive by its path: with both installed, -ltessrel
# would link the shared library.
if(TESSREL_KIND STREQUAL "static")
  set(TESSREL_PC_NAME tessrel-static)
  set(TESSREL_PC_DESCRIPTION "${PROJECT_DESCRIPTION} (static library)")
  set(TESSREL_PC_CFLAGS " -DTESSREL_STATIC")
  set(TESSREL_PC_LIBS "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}tessrel${CMAKE_STATIC_LIBRARY_SUFFIX}")
  if(NOT WIN32)
    string(APPEND TESSREL_PC_LIBS " -pthread")
  endif()
else()
  set(TESSREL_PC_NAME tessrel)
  set(TESSREL_PC_DESCRIPTION "${PROJECT_DESCRIPTION}")
  set(TESSREL_PC_CFLAGS "")
  set(TESSREL_PC_LIBS "-L\${libdir} -ltessrel")
endif()
configure_file(cmake/tessrel.pc.in "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_PC_NAME}.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${TESSREL_PC_NAME}.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
