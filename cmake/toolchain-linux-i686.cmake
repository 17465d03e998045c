# SPDX-License-Identifier: MIT
# 32-bit Linux (i686) build with Debian's multilib compilers (gcc-multilib,
# g++-multilib): the host's gcc and g++ with -m32.
#   cmake --preset linux-i686   (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-i686.cmake)
# Naming the system makes this a cross build for CMake: GoogleTest is built
# from its sources for the target (tests/CMakeLists.txt), since the packaged
# one is 64-bit. The programs run on the build machine as they are.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -m32)
endforeach()
# Find the i386 multiarch libraries (/usr/lib/i386-linux-gnu), never the
# 64-bit ones: a 64-bit package found here would only fail to link.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
