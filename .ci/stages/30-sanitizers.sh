#!/usr/bin/env bash
# The whole suite under ASan+UBSan (build/asan), then under TSan
# (build/tsan). Any report fails the stage: the builds stop at the first
# UBSan finding (-fno-sanitize-recover=all), ASan/LSan and TSan exit
# non-zero on theirs.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake --workflow --preset asan-test
cmake --workflow --preset tsan-test
