# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with mingw-w64, tests run under Wine.
#   cmake --preset mingw   (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake)
# The posix-thread compilers: GoogleTest needs std::thread and std::mutex,
# which the win32-thread variant lacks. The library itself uses no threads
# library at all.
# (toolchain-mingw32.cmake sets the 32-bit triple and processor first.)
set(CMAKE_SYSTEM_NAME Windows)
if(NOT DEFINED TESSREL_MINGW_TRIPLE)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(TESSREL_MINGW_TRIPLE x86_64-w64-mingw32)
endif()
set(CMAKE_C_COMPILER ${TESSREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSREL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${TESSREL_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump for the target")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TESSREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C++ runtime, libgcc and winpthread inside, so that
# Wine needs no DLL but tessrel.dll from this build. (The DLL links on its
# own terms: cmake/win32.cmake.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs every test program through Wine. Debian's wine wrapper picks
# wine64 for 64-bit programs, the 32-bit loader (wine32) for 32-bit ones.
find_program(TESSREL_WINE NAMES wine wine64 wine-stable)
if(TESSREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSREL_WINE})
endif()
