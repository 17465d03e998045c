# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows (i686) with mingw-w64, tests run under
# 32-bit Wine (wine32, from Debian's i386 architecture).
#   cmake --preset mingw32   (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw32.cmake)
# Everything but the triple is the 64-bit toolchain's.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TESSREL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake)
