#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Function identity in a program built without PIE (-fno-pic -no-pie): the
# function pointers in the system descriptor and a pool descriptor equal
# the addresses the program itself takes of DmiSysAlloc, DmiSysFree,
# DmiPoolAlloc and DmiPoolFree. The shared library in Release, built with
# g++ and with clang (their interposition rules differ), each with a C
# program of the other compiler family as well.
set -euo pipefail
root=$PWD
for cxx in g++ clang++-14; do
  build="build/nopie/$cxx"
  cc=gcc; [ "$cxx" = clang++-14 ] && cc=clang-14
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" --target tessrel -j"${JOBS:-$(nproc)}" >/dev/null
  for consumer in gcc clang-14; do
    exe="$build/identity-$consumer"
    "$consumer" -std=c99 -Wall -Wextra -Werror -fno-pic -no-pie -I"$root/include" tests/nopie/identity.c \
      -L"$build" -ltessrel -Wl,-rpath,"$root/$build" -o "$exe"
    # Really a position-dependent executable, or the check proves nothing.
    readelf -h "$exe" | grep -q 'Type:[[:space:]]*EXEC' || { echo "$exe is not a non-PIE executable"; exit 1; }
    echo "--- library by $cxx, program by $consumer -fno-pic -no-pie"
    "$exe"
  done
done
