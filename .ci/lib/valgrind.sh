#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test binaries of a build that has run its suite (build/default at the
# end of stage 10, build/linux-i686 in stage 65) under valgrind memcheck. --error-exitcode makes every memory error and
# every definite or indirect leak fail its test; without it a leak exits 0.
# Timeouts are scaled for valgrind (TESSREL_TEST_TIMEOUT_SCALE) for the run
# and put back after it.
# --fair-sched hands the CPU round in turn: with valgrind's default lock a
# spinning thread starves the one it waits for (a lock test takes minutes).
set -euo pipefail
build=${1:-build/default}

# The one block the library keeps at exit (packaging/tessrel.supp says why):
# an example lists it, and nothing with the suppressions, built or stripped,
# of either kind (.ci/lib/valgrind-supp.sh). The Release, static and
# installed libraries are checked the same way in 70-consumer.sh.
all="-q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all --error-exitcode=1"
supp="--suppressions=$PWD/packaging/tessrel.supp"
stripped=$(mktemp -d)
trap 'rm -rf "$stripped"' EXIT
cp "$build"/libtessrel.so.1 "$stripped/" && strip "$stripped/libtessrel.so.1"
for prog in "$build"/examples/tessrel_example "$build"/examples/tessrel_threads; do
  if valgrind $all "$prog" >/dev/null 2>&1; then
    echo "$prog keeps no block at exit: packaging/tessrel.supp is stale"; exit 1
  fi
  bash .ci/lib/valgrind-supp.sh "$PWD/packaging/tessrel.supp" "$prog"
  bash .ci/lib/valgrind-supp.sh "$PWD/packaging/tessrel.supp" "$prog" "$stripped"
done
scale=$(sed -n 's/^TESSREL_TEST_TIMEOUT_SCALE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -B "$build" -DTESSREL_TEST_TIMEOUT_SCALE=4 >/dev/null
trap 'rm -rf "$stripped"; cmake -B "$build" -DTESSREL_TEST_TIMEOUT_SCALE="${scale:-1}" >/dev/null' EXIT
# --alignment=16 is glibc's own heap alignment, which the tests hold the pool
# and arena blocks to: valgrind's default is 8 on 32-bit x86 (the i686 build
# of 65-linux-i686.sh) and already 16 on x86-64.
opts="--error-exitcode=1 --fair-sched=yes --alignment=16 --leak-check=full --errors-for-leak-kinds=definite,indirect"
# No --track-origins: it finds nothing more, and slows every test;
# add it by hand to see where a reported uninitialised value came from.
opts+=" --show-leak-kinds=definite,indirect --num-callers=40 --child-silent-after-fork=yes"
opts+=" $supp"
# Tests labelled "compiler" run a compiler over the headers and documents,
# not the library: valgrind has nothing of ours to check there. Those
# labelled "litmus" need threads running at once at full speed, which
# valgrind (one thread at a time) never gives.
ctest --test-dir "$build" -T memcheck -LE 'compiler|litmus' \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="$opts" \
  --output-on-failure -j "${JOBS:-$(nproc)}"
