# SPDX-License-Identifier: MIT
# Linux on another processor, built with clang for the target and Debian's
# cross libraries, its programs run under qemu-user:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-linux-cross.cmake \
#         -DTESSREL_CROSS_TRIPLE=aarch64-linux-gnu ...
# Any triple Debian has cross libraries for: aarch64-linux-gnu,
# s390x-linux-gnu, arm-linux-gnueabihf, powerpc64le-linux-gnu, ... Each needs
# libc6-dev-ARCH-cross, libstdc++-12-dev-ARCH-cross, libgcc-12-dev-ARCH-cross,
# binutils-TRIPLE (the linker) and qemu-user. Clang, not Debian's
# g++-TRIPLE: those conflict with gcc-multilib, which the i686 build needs.
# clang finds the sysroot (/usr/TRIPLE), the libraries and the crt files
# (/usr/lib/gcc-cross/TRIPLE) of a triple by itself.
#
# The target flags live in the FLAGS_INIT, not in CMAKE_<LANG>_COMPILER_TARGET,
# so that tests which run the compiler themselves (docs_blocks) build for the
# target too. GoogleTest is built from its sources (tests/CMakeLists.txt).
if(NOT TESSREL_CROSS_TRIPLE)
  set(TESSREL_CROSS_TRIPLE "$ENV{TESSREL_CROSS_TRIPLE}")  # try_compile's own projects
endif()
if(NOT TESSREL_CROSS_TRIPLE)
  message(FATAL_ERROR "toolchain-linux-cross.cmake: set TESSREL_CROSS_TRIPLE (aarch64-linux-gnu, ...)")
endif()
set(ENV{TESSREL_CROSS_TRIPLE} "${TESSREL_CROSS_TRIPLE}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSREL_CROSS_TRIPLE)

string(REGEX MATCH "^[^-]+" processor "${TESSREL_CROSS_TRIPLE}")
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${TESSREL_CROSS_TRIPLE})
find_program(TESSREL_CROSS_CC NAMES clang-14 clang REQUIRED)
find_program(TESSREL_CROSS_CXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${TESSREL_CROSS_CC})
set(CMAKE_CXX_COMPILER ${TESSREL_CROSS_CXX})
set(CMAKE_C_FLAGS_INIT --target=${TESSREL_CROSS_TRIPLE})
set(CMAKE_CXX_FLAGS_INIT --target=${TESSREL_CROSS_TRIPLE})
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT --target=${TESSREL_CROSS_TRIPLE})
endforeach()
# The binutils of the triple: clang would otherwise pick the host's.
set(CMAKE_AR /usr/bin/${TESSREL_CROSS_TRIPLE}-ar CACHE FILEPATH "ar for the target")
set(CMAKE_RANLIB /usr/bin/${TESSREL_CROSS_TRIPLE}-ranlib CACHE FILEPATH "ranlib for the target")
set(CMAKE_OBJDUMP /usr/bin/${TESSREL_CROSS_TRIPLE}-objdump CACHE FILEPATH "objdump for the target")
set(CMAKE_READELF /usr/bin/${TESSREL_CROSS_TRIPLE}-readelf CACHE FILEPATH "readelf for the target")

set(CMAKE_FIND_ROOT_PATH /usr/${TESSREL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu's name for the processor (Debian's qemu-user): armhf is qemu-arm.
# The C library's loader is found through QEMU_LD_PREFIX rather than -L, so
# that a child the test execs, which the kernel starts through binfmt_misc
# (.ci/lib/binfmt.sh), finds it as well.
find_program(TESSREL_QEMU NAMES qemu-${processor} qemu-${processor}-static)
if(TESSREL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_LD_PREFIX=/usr/${TESSREL_CROSS_TRIPLE} ${TESSREL_QEMU})
endif()
