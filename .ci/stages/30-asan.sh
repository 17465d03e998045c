#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite under ASan+UBSan (build/asan). Any report fails the
# stage: the build stops at the first UBSan finding
# (-fno-sanitize-recover=all), ASan and LSan exit non-zero on theirs.
# (TSan is 31-tsan.sh: the two build side by side.)
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan >/dev/null
cmake --build build/asan -j"${JOBS:-$(nproc)}"
ctest --preset asan -j"${JOBS:-$(nproc)}"
bash .ci/lib/hangcheck.sh build/asan
