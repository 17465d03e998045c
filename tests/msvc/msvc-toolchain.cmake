# SPDX-License-Identifier: MIT
# clang for the MSVC ABI without any MSVC runtime or Windows SDK: what
# tests/msvc/CMakeLists.txt needs (TESSREL_MSVC_TARGET: x86_64- or
# i686-pc-windows-msvc). The compiler checks cannot link a program here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET ${TESSREL_MSVC_TARGET})
set(CMAKE_C_COMPILER_WORKS ON)
set(CMAKE_C_FLAGS_INIT "-ffreestanding -fms-extensions -fno-builtin")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:mainCRTStartup")
if(TESSREL_MSVC_TARGET MATCHES "^i686")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,/safeseh:no")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
