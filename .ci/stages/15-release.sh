#!/usr/bin/env bash
# Release builds of the whole suite with warnings as errors (g++ warns
# differently once it optimises), then run: the release preset with g++,
# and the mingw-w64 DLL in Release under Wine (build/mingw-release).
set -euo pipefail
export TESSREL_WERROR=ON
cmake --workflow --preset release-test

build="$PWD/build/mingw-release"
cmake --preset mingw -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/wineprefix"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# As in 60-windows.sh: one persistent server, the prefix made before ctest.
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
