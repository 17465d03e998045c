#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layer rules; the README's two commands: the example, then the whole
# test suite (g++); the example on a machine without GoogleTest; then the
# suite's binaries again under valgrind, in the same build.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
# The layer rules over the sources' #include lines, before any build.
python3 tests/layers/layers.py
cmake --workflow --preset example
cmake --workflow --preset test
# A hung test fails by its timeout, a crashed one fails.
bash .ci/lib/hangcheck.sh build/default
# The library needs nothing but the C runtime.
if readelf -d build/default/libtessrel.so | grep NEEDED | grep -vE 'libc\.so'; then
  echo "libtessrel.so depends on more than the C runtime"; exit 1
fi
# The example without GoogleTest: one message at configure, the examples
# still build and run.
log=build/no-gtest.log
cmake --preset default -B build/no-gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$log" 2>&1
[ "$(grep -c 'GoogleTest not found' "$log")" = 1 ] || { cat "$log"; echo "no single GoogleTest message"; exit 1; }
cmake --build build/no-gtest --target run-example -j"${JOBS:-$(nproc)}" >/dev/null
# ... and nothing claims to be the test suite.
[ "$(ctest --test-dir build/no-gtest -N | sed -n 's/^Total Tests: //p')" = 0 ] || { echo "tests without GoogleTest"; exit 1; }
# The same build's test binaries under valgrind memcheck.
bash .ci/lib/valgrind.sh build/default
