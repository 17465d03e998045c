# SPDX-License-Identifier: MIT
# Install rules: the headers, the library, a CMake package
# (find_package(tessrel CONFIG) gives tessrel::tessrel) and a pkg-config
# file, as cmake/package.cmake installs them: one targets file for each
# kind (tessrelTargets-shared.cmake, -static.cmake), from which
# tessrelConfig.cmake picks one (TESSREL_SHARED_LIBS), and a pkg-config
# file for each (tessrel.pc, tessrel-static.pc).
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

tessrel_install_package(tessrel tessrel cmake/tessrelConfig.cmake.in)
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
# valgrind's suppressions for the block the library keeps at exit (the file
# says why), for programs that use it.
if(NOT WIN32)
  install(FILES packaging/tessrel.supp DESTINATION ${CMAKE_INSTALL_DATADIR}/tessrel COMPONENT Development)
endif()

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(WARNING "tessrel.pc is relocatable only with relative CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR")
endif()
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
tessrel_install_pkgconfig(cmake/tessrel.pc.in ${TESSREL_PC_NAME})
