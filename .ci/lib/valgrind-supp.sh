#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# valgrind-supp.sh SUPP PROGRAM [LIBDIR]: the one block tessrel keeps at
# exit (packaging/tessrel.supp says why) is hidden by the suppression file
# SUPP, whichever kind valgrind gives it, for PROGRAM (run with LIBDIR
# first on the library path: a stripped copy of the library). valgrind
# calls it "still reachable" or "possibly lost" as the heap places it: its
# default 16-byte red zones and 32-byte ones give one of each here. Without
# SUPP some run must list it as possibly lost (else the check proves
# nothing of that kind); with it, no run may report anything.
set -euo pipefail
supp=$1 prog=$2 libdir=${3:-}
all="-q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=1"
possible=0
for rz in 16 32; do
  out=$(LD_LIBRARY_PATH="$libdir" valgrind --redzone-size=$rz --leak-check=full "$prog" 2>&1 >/dev/null || true)
  grep -qE 'possibly lost: [1-9]' <<<"$out" && possible=1
  LD_LIBRARY_PATH="$libdir" valgrind --redzone-size=$rz $all --suppressions="$supp" "$prog" >/dev/null \
    || { echo "$prog${libdir:+ on $libdir}, red zones of $rz: a block the suppressions do not cover"; exit 1; }
done
[ "$possible" = 1 ] || { echo "$prog: no run lists the kept block as possibly lost"; exit 1; }
echo "$prog${libdir:+ on $libdir}: the kept block suppressed, reachable and possibly lost"
