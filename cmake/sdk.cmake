# SPDX-License-Identifier: MIT
# The Windows SDK archive: `cpack` (or the workflow presets sdk-win64 and
# sdk-win32) writes tessrel-<version>-win64.zip / -win32.zip into the build
# folder with what `cmake --install` puts in place, in one folder named as
# the archive is (tessrel-<version>-win64/): bin/ (the DLLs), lib/ (MSVC
# .lib and mingw .dll.a import libraries, tessrel.def, the CMake packages),
# include/ and share/doc/tessrel/. Included from the top-level
# CMakeLists.txt for a shared Windows build.
if(NOT TESSREL_DLLTOOL)
  message(STATUS "tessrel: an SDK archive made here has no MSVC import libraries (llvm-dlltool not found)")
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TESSREL_SDK_ARCH win64)
else()
  set(TESSREL_SDK_ARCH win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tessrel)
set(CPACK_PACKAGE_VENDOR "The tessrel authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tessrel-${PROJECT_VERSION}-${TESSREL_SDK_ARCH})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Everything in one folder of the archive's own name: two archives (two
# versions, or win64 beside win32) unpack side by side, and none spills
# bin/ and lib/ into the folder it is unpacked in.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
