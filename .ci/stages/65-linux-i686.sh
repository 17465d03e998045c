#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit Linux build (-m32, Debian's multilib compilers): the whole
# suite, the library's dependencies, then the suite again under valgrind
# (memcheck for x86, which needs libc6-dbg:i386 to start). Where the
# machine runs no i386 code natively, the suite runs under qemu-i386
# (TESSREL_CI_I386, .ci/lib/machine.sh): through binfmt_misc, so that the
# programs the tests start run too, or as ctest's emulator where binfmt_misc
# cannot be had.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
build=build/linux-i686
mode=${TESSREL_CI_I386:-native}
options=()
# ctest's emulator: the suite's own programs run, the ones they start do not.
[ "$mode" = direct ] && options+=(-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386)
cmake --preset linux-i686 "${options[@]}" >/dev/null
cmake --build --preset linux-i686 -j"${JOBS:-$(nproc)}"
if readelf -d "$build/libtessrel.so" | grep NEEDED | grep -vE 'libc\.so'; then
  echo "libtessrel.so (i686) depends on more than the C runtime"; exit 1
fi
if [ "$mode" = none ]; then
  echo "i686 suite not run: this machine runs no i386 Linux programs, natively or emulated"; exit 0
fi
[ "$mode" = native ] || echo "i686 suite under qemu-i386 ($mode): this machine runs no 32-bit x86 code natively"
exclude=()
if [ "$mode" = direct ]; then
  exclude=(-LE exec)
  echo "i686 tests labelled exec not run: without binfmt_misc the programs they start do not run"
fi
ctest --preset linux-i686 -j"${JOBS:-$(nproc)}" "${exclude[@]}"
bash .ci/lib/hangcheck.sh "$build"
# valgrind for x86 is itself an i386 program: under the emulator it does
# not start.
if timeout 120 valgrind -q --error-exitcode=1 "$build/examples/tessrel_example" >/dev/null 2>&1; then
  bash .ci/lib/valgrind.sh "$build"
else
  echo "valgrind for x86 not run: it does not start on this machine ($mode i386)"
fi
