#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows DLL: cross-built with mingw-w64, the whole suite run under Wine.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
build="$PWD/build/mingw"
# The suite makes its own Wine prefix in the build folder and serves it (a
# ctest fixture: tests/wine/prefix.sh), the hang check too.
cmake --workflow --preset mingw-test
bash .ci/lib/hangcheck.sh "$build"
