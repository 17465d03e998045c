#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# valgrind-supp.sh SUPP PROGRAM [LIBDIR]: the one block tessrel keeps at
# exit (packaging/tessrel.supp says why) is hidden by the suppression file
# SUPP, whichever kind valgrind gives it, for PROGRAM (run with LIBDIR
# first on the library path: a stripped copy of the library). valgrind
# calls it "still reachable" or "possibly lost" as the heap places it: its
# default 16-byte red zones and 32-byte ones gave one of each for most
# programs here, not for every one. With SUPP no run may report anything;
# the kinds that the runs without it list are printed.
set -euo pipefail
supp=$1 prog=$2 libdir=${3:-}
all="-q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=1"
kinds=""
for rz in 16 32; do
  out=$(LD_LIBRARY_PATH="$libdir" valgrind --redzone-size=$rz --leak-check=full "$prog" 2>&1 >/dev/null || true)
  for kind in "possibly lost" "still reachable"; do
    grep -qE "$kind: [1-9]" <<<"$out" && [[ "$kinds" != *"$kind"* ]] && kinds+="${kinds:+ and }$kind"
  done
  LD_LIBRARY_PATH="$libdir" valgrind --redzone-size=$rz $all --suppressions="$supp" "$prog" >/dev/null \
    || { echo "$prog${libdir:+ on $libdir}, red zones of $rz: a block the suppressions do not cover"; exit 1; }
done
# (A static program that never starts the library's slots keeps nothing.)
[ -n "$kinds" ] || { echo "$prog${libdir:+ on $libdir}: keeps no block at exit, nothing to suppress"; exit 0; }
echo "$prog${libdir:+ on $libdir}: the kept block suppressed (seen $kinds)"
