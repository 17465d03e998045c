#!/usr/bin/env bash
# The README's two commands: the example, then the whole test suite (g++).
set -euo pipefail
cmake --workflow --preset example
cmake --workflow --preset test
# The library needs nothing but the C runtime.
if readelf -d build/default/libtessrel.so | grep NEEDED | grep -vE 'libc\.so'; then
  echo "libtessrel.so depends on more than the C runtime"; exit 1
fi
