#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit Windows DLL: cross-built with mingw-w64 for i686 with its whole
# suite (platform_imports among it: a C program on the import library that
# calls every export as the header declares it, the stdcall TessrelMain by
# its decorated import), then a C program (pkg-config) and a C++ program
# (find_package) of tests/consumer built against the installed DLL.
# Everywhere: the build, the links against the import library, and the
# checks that need no Windows (the ordinal table, the exports, the imports).
# Where 32-bit Windows code runs (TESSREL_CI_WINE32, .ci/lib/machine.sh),
# the suite and the consumers run under 32-bit Wine too.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
root=$PWD
build="$root/build/mingw32"
run=true
[ "${TESSREL_CI_WINE32:-yes}" = yes ] || run=false
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32 -j"${JOBS:-$(nproc)}"
if $run; then
  # The suite makes its own 32-bit prefix in the build folder and serves it
  # (a ctest fixture: tests/wine/prefix.sh), the hang check too.
  ctest --preset mingw32 -j"${JOBS:-$(nproc)}"
  bash .ci/lib/hangcheck.sh "$build"
  # The consumers' own tests are not the suite's: the same prefix, with a
  # server started here (.ci/lib/wine.sh).
  export WINEARCH=win32
  . .ci/lib/wine.sh
  wine_prefix "$build/wineprefix"
else
  # What runs on this machine alone: the tests that read the DLL and its
  # import library with the build machine's tools.
  ctest --preset mingw32 -LE wine -E '^wine_prefix_' -j"${JOBS:-$(nproc)}"
  echo "x86 DLL suite not run: this machine runs no 32-bit Windows code"
fi

work="$root/build/consumer-mingw32"
prefix="$work/prefix"
rm -rf "$work"
cmake --install "$build" --prefix "$prefix" >/dev/null
# The consumer programs find tessrel.dll in the installed bin folder; the
# installed tree is one more root for the cross build's searches.
export WINEPATH="$prefix/bin" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for way in pkg-config cmake; do
  echo "--- x86 DLL through $way"
  test_command=(--test-command ctest --output-on-failure)
  $run || test_command=()
  ctest --build-and-test tests/consumer "$work/consumer-$way" --build-generator "Unix Makefiles" \
    --build-options -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" -DTESSREL_CONSUME=$way \
                    -DTESSREL_EXPECT_VERSION="$version" -DCMAKE_FIND_ROOT_PATH="$prefix" \
                    -DCMAKE_PREFIX_PATH="$prefix" \
    "${test_command[@]}"
done
$run || echo "x86 DLL consumers built, not run: this machine runs no 32-bit Windows code"
