#!/usr/bin/env bash
# The Windows DLL: cross-built with mingw-w64, the whole suite run under Wine.
set -euo pipefail
# CI builds treat warnings as errors (a user's build does not by default).
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
build="$PWD/build/mingw"
mkdir -p "$build/wineprefix"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# One persistent server and a prefix made before ctest starts: otherwise every
# test pays seconds for its own server and prefix set-up, and a server that a
# test starts inherits ctest's output pipe and keeps ctest waiting for ever.
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1
cmake --workflow --preset mingw-test
bash .ci/lib/hangcheck.sh "$build"
