#!/usr/bin/env bash
# The README's two commands: the example, then the whole test suite (g++).
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
cmake --workflow --preset example
cmake --workflow --preset test
# The library needs nothing but the C runtime.
if readelf -d build/default/libtessrel.so | grep NEEDED | grep -vE 'libc\.so'; then
  echo "libtessrel.so depends on more than the C runtime"; exit 1
fi
