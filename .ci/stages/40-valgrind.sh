#!/usr/bin/env bash
# The test binaries of the g++ debug build (build/default, from stage 10)
# under valgrind memcheck. --error-exitcode makes every memory error and
# every definite or indirect leak fail its test; without it a leak exits 0.
# --fair-sched hands the CPU round in turn: with valgrind's default lock a
# spinning thread starves the one it waits for (a lock test takes minutes).
set -euo pipefail
build=${1:-build/default}
opts="--error-exitcode=1 --fair-sched=yes --leak-check=full --errors-for-leak-kinds=definite,indirect"
opts+=" --show-leak-kinds=definite,indirect --track-origins=yes --num-callers=40 --child-silent-after-fork=yes"
# Tests labelled "compiler" run a compiler over the headers and documents,
# not the library: valgrind has nothing of ours to check there.
ctest --test-dir "$build" -T memcheck -LE compiler \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="$opts" \
  --output-on-failure -j "$(nproc)"
