#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit Linux build (-m32, Debian's multilib compilers): the whole
# suite, the library's dependencies, then the suite again under valgrind
# (memcheck for x86, which needs libc6-dbg:i386 to start).
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
build=build/linux-i686
cmake --preset linux-i686 >/dev/null
cmake --build --preset linux-i686 -j"${JOBS:-$(nproc)}"
ctest --preset linux-i686 -j"${JOBS:-$(nproc)}"
if readelf -d "$build/libtessrel.so" | grep NEEDED | grep -vE 'libc\.so'; then
  echo "libtessrel.so (i686) depends on more than the C runtime"; exit 1
fi
bash .ci/lib/hangcheck.sh "$build"
bash .ci/lib/valgrind.sh "$build"
