#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wire form across targets: one tree of every record type, encoded by
# x86-64 Linux, i686 Linux, the x86 DLL under 32-bit Wine and the x86-64 DLL
# under 64-bit Wine, each decoded by the others to an equal tree that
# encodes back to the same bytes (tests/wire/xtarget.cpp). Each target builds only the program and the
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
build win64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake"
x86_64="$root/x86_64/tests/wire/wire_xtarget"
i686="$root/i686/tests/wire/wire_xtarget"

data="$root/data"
rm -rf "$data"
mkdir -p "$data/x86_64" "$data/i686" "$data/win32" "$data/win64"
"$x86_64" write "$data/x86_64"
"$i686" write "$data/i686"
"$x86_64" read "$data/i686"
"$i686" read "$data/x86_64"

# Each DLL under Wine of its width, one prefix (and server) at a time.
. .ci/lib/wine.sh
for win in win32 win64; do
  if [ $win = win32 ]; then
    export WINEARCH=win32 loader=wine
  else
    unset WINEARCH
    loader=$(command -v /usr/lib/wine/wine64 wine64 | head -n 1)
  fi
  wine_prefix "$root/$win/wineprefix"
  exe="$root/$win/bin/wire_xtarget.exe"
  "$loader" "$exe" write "$(winepath -w "$data/$win")"
  "$x86_64" read "$data/$win"
  "$i686" read "$data/$win"
  "$loader" "$exe" read "$(winepath -w "$data/x86_64")"
  "$loader" "$exe" read "$(winepath -w "$data/i686")"
  wineserver -k >/dev/null 2>&1 || true
done
echo "wire form: x86-64 and i686 Linux, the x86 and x86-64 DLLs, each read by the others"
