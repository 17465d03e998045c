#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Release build of the whole suite with warnings as errors (g++ warns
# differently once it optimises), then run (build/release). The mingw-w64
# DLL in Release is 16-windows-release.sh.
set -euo pipefail
export TESSREL_WERROR=ON
cmake --preset release >/dev/null
cmake --build build/release -j"${JOBS:-$(nproc)}"
ctest --preset release -j"${JOBS:-$(nproc)}"
bash .ci/lib/hangcheck.sh build/release
