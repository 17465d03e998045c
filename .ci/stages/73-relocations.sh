#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every call the library makes to one of its own functions binds inside its
# module: no dynamic relocation of libtessrel.so names one of its exports,
# but the deliberate canonical-address slots, the data words that hold the
# system descriptor's and the pool descriptors' functions (the address
# identity that 74-nopie.sh checks). Anything else (a GOT or PLT entry of
# TessrelMain, DmiCreatePool...) binds to whichever copy of the library the
# dynamic linker finds first, and a second copy in the process then starts,
# ends or allocates through the first. Checked for the shared library by
# g++ and by clang, for 32-bit x86, and for a plugin linked from the whole
# static archive.
set -euo pipefail
root=$PWD
check() {  # <shared object> <exports list> <the target's relocation of an absolute data word>
  local found allowed
  # Symbol and relocation type of each allowed slot, one of each.
  allowed=$(printf "%s $3\n" DmiPoolAlloc DmiPoolFree DmiSysAlloc DmiSysFree | sort)
  found=$(readelf -rW "$1" | awk 'NR == FNR { exported[$1] = 1; next }
                                  $3 ~ /^R_/ && ($5 in exported) { print $5, $3 }' "$2" - | sort)
  if [ "$found" != "$allowed" ]; then
    echo "$1: dynamic relocations naming its own exports:"
    echo "$found" | sed 's/^/  /'
    echo "expected only the canonical-address slots:"
    echo "$allowed" | sed 's/^/  /'
    return 1
  fi
  echo "$1: only the $(echo "$allowed" | wc -l) canonical-address slots name its exports"
}

status=0
for cxx in g++ clang++-14; do
  build="build/relocations/$cxx"
  cc=gcc; [ "$cxx" = clang++-14 ] && cc=clang-14
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
        -DBUILD_SHARED_LIBS=ON -DTESSREL_WERROR=ON -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF \
        -DTESSREL_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --target tessrel -j"${JOBS:-$(nproc)}" >/dev/null
  check "$build/libtessrel.so" "$build/exports/exports.txt" R_X86_64_64 || status=1
done

# 32-bit x86, whose shared objects relocate in other ways.
build=build/relocations/i686
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-linux-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_SHARED_LIBS=ON -DTESSREL_WERROR=ON -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF \
      -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target tessrel -j"${JOBS:-$(nproc)}" >/dev/null
check "$build/libtessrel.so" "$build/exports/exports.txt" R_386_32 || status=1

# The static archive in a plugin of a user's, which exports everything it
# holds: its calls must not be bound to another copy either.
build=build/relocations/static
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DTESSREL_WERROR=ON \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target tessrel -j"${JOBS:-$(nproc)}" >/dev/null
gcc -shared -o "$build/plugin.so" -Wl,--whole-archive "$build/libtessrel.a" -Wl,--no-whole-archive -pthread
check "$build/plugin.so" "$build/exports/exports.txt" R_X86_64_64 || status=1
exit $status
