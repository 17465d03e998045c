#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wire form across targets: one tree of every record type, encoded by
# each target that runs on this machine (x86-64 Linux, i686 Linux, the
# x86-64 DLL under 64-bit Wine, the x86 DLL where 32-bit Wine runs), each
# decoded by the others to an equal tree that encodes back to the same bytes
# (tests/wire/xtarget.cpp), and all of them alike byte for byte
# (.ci/lib/wire-cross.sh). Each target builds only the program and the
# libraries it links, in folders of its own. (The other processors' files
# cross in their own stage.)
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
# The Linux targets that run here, each <name>=<command>.
build x86_64
build i686 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-linux-i686.cmake"
program=tests/wire/wire_xtarget
linux=("x86_64=$root/x86_64/$program")
case "${TESSREL_CI_I386:-native}" in
  native|emulated) linux+=("i686=$root/i686/$program") ;;
  direct) linux+=("i686=qemu-i386 $root/i686/$program") ;;
  *) echo "i686 wire files not crossed: this machine runs no i386 Linux programs" ;;
esac
windows=(win64)
if [ "${TESSREL_CI_WINE32:-yes}" = yes ]; then windows+=(win32); else
  echo "x86 DLL wire files not crossed: this machine runs no 32-bit Windows code"; fi
for win in "${windows[@]}"; do
  toolchain=mingw64; [ $win = win32 ] && toolchain=mingw32
  build $win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-$toolchain.cmake"
done

data="$root/data"
. .ci/lib/wire-cross.sh
wire_cross "$data" "${linux[@]}"

# Each DLL under Wine of its width, one prefix (and server) at a time.
. .ci/lib/wine.sh
for win in "${windows[@]}"; do
  if [ $win = win32 ]; then export WINEARCH=win32; else unset WINEARCH; fi
  wine_prefix "$root/$win/wineprefix"
  exe="$root/$win/bin/wire_xtarget.exe"
  mkdir -p "$data/$win"
  "$WINE_LOADER" "$exe" write "$("$WINE_LOADER" winepath -w "$data/$win")"
  for entry in "${linux[@]}"; do
    ${entry#*=} read "$data/$win" >/dev/null
    "$WINE_LOADER" "$exe" read "$("$WINE_LOADER" winepath -w "$data/${entry%%=*}")" >/dev/null
  done
  wineserver -k >/dev/null 2>&1 || true
done
wire_alike "$data" x86_64 "${windows[@]}"
echo "wire form: ${linux[*]%%=*} Linux and the ${windows[*]} DLLs, each read by the others, all alike byte for byte"
