#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite under TSan (build/tsan); a report exits non-zero and
# fails the stage.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake --preset tsan >/dev/null
cmake --build build/tsan -j"${JOBS:-$(nproc)}"
ctest --preset tsan -j"${JOBS:-$(nproc)}"
bash .ci/lib/hangcheck.sh build/tsan
