#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang 14 builds everything warning-free and passes the suite.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
cmake --workflow --preset clang-test
bash .ci/lib/hangcheck.sh build/clang
