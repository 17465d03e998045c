#!/usr/bin/env bash
# The 32-bit Windows DLL: cross-built with mingw-w64 for i686, the whole
# suite run under 32-bit Wine, then a consumer built against the installed
# x86 DLL.
set -euo pipefail
root=$PWD
build="$root/build/mingw32"
mkdir -p "$build/wineprefix"
# A 32-bit prefix: Debian's wine then runs everything with wine32.
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all
# One persistent server and a prefix made before ctest starts (see
# 60-windows.sh).
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1
cmake --preset mingw32 >/dev/null
cmake --build --preset mingw32 -j"$(nproc)"
ctest --preset mingw32 -j"$(nproc)"
