#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The mingw-w64 DLL and the whole suite in Release with warnings as errors
# (build/mingw-release), run under Wine.
set -euo pipefail
export TESSREL_WERROR=ON
build="$PWD/build/mingw-release"
cmake --preset mingw -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
. .ci/lib/wine.sh
wine_prefix "$build/wineprefix"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"${JOBS:-$(nproc)}"
bash .ci/lib/hangcheck.sh "$build"
