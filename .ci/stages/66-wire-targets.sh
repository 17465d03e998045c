#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wire form across targets: one tree of every record type, encoded by
# x86-64 Linux, i686 Linux and the x86 DLL under 32-bit Wine, each decoded
# by the others to an equal tree that encodes back to the same bytes
# (tests/wire/xtarget.cpp). Each target builds only the program and the
# libraries it links, in folders of its own.
set -euo pipefail
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
root="$PWD/build/wire-targets"
jobs="${JOBS:-$(nproc)}"
common=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSREL_WERROR=ON -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF)
build() {  # build <name> [cmake options...]
  local name=$1; shift
  cmake -S . -B "$root/$name" "${common[@]}" "$@" >/dev/null
  cmake --build "$root/$name" -j"$jobs" --target wire_xtarget >/dev/null
}
build x86_64
build i686 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-linux-i686.cmake"
build win32 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw32.cmake"

export WINEARCH=win32
. .ci/lib/wine.sh
wine_prefix "$root/win32/wineprefix"
x86_64="$root/x86_64/tests/wire/wire_xtarget"
i686="$root/i686/tests/wire/wire_xtarget"
win32() { wine "$root/win32/bin/wire_xtarget.exe" "$@"; }

data="$root/data"
rm -rf "$data"
mkdir -p "$data/x86_64" "$data/i686" "$data/win32"
"$x86_64" write "$data/x86_64"
"$i686" write "$data/i686"
win32 write "$(winepath -w "$data/win32")"
"$x86_64" read "$data/i686"
"$x86_64" read "$data/win32"
"$i686" read "$data/x86_64"
win32 read "$(winepath -w "$data/x86_64")"
