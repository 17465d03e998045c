# Install rules: the headers, the library, a CMake package
# (find_package(tessrel CONFIG) gives tessrel::tessrel) and a pkg-config
# file. Both package files find the rest of the installation relative to
# their own location, so an installed tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSREL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/tessrel")

install(TARGETS tessrel EXPORT tessrelTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
install(EXPORT tessrelTargets NAMESPACE tessrel:: DESTINATION ${TESSREL_CMAKE_DIR} COMPONENT Development)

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
if(TESSREL_LIBRARY_TYPE STREQUAL "STATIC")
  set(TESSREL_PC_CFLAGS " -DTESSREL_STATIC")
  if(NOT WIN32)
    set(TESSREL_PC_LIBS_PRIVATE "Libs.private: -pthread")
  endif()
endif()
configure_file(cmake/tessrel.pc.in "${CMAKE_CURRENT_BINARY_DIR}/tessrel.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/tessrel.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
