#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite on other processors, as a distribution builds the library for
# them: aarch64 (weak memory), s390x (big-endian) and armhf (32-bit, 64-bit
# numbers 8-aligned). Each is built once (clang for the target, Debian's
# cross libraries: cmake/toolchain-linux-cross.cmake) and its suite run
# under qemu-user; the slow and litmus tests on aarch64 alone, where the
# pool's fence meets weak memory. Then the wire files cross the three and
# x86-64 byte for byte (.ci/lib/wire-cross.sh).
#
# Tests that start a program of the build as a child (label exec) need the
# kernel to hand a foreign program to qemu (binfmt_misc): registered here
# when it is not yet, as root, and removed at the end. Without it they are
# left out, said in one line.
#
# The libraries optimised as a distribution builds them, with their debug
# checks on (no NDEBUG); the test programs unoptimised (TESSREL_TEST_OPTIONS:
# half the build, and their run under qemu takes no longer; the litmus test
# keeps its own -O2); timeouts tripled for the emulator.
set -euo pipefail
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
root="$PWD/build/foreign"
jobs="${JOBS:-$(nproc)}"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O2 -DCMAKE_CXX_FLAGS_RELEASE=-O2
        -DTESSREL_WERROR=ON -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF)
# name, triple, qemu's name for the processor
targets=("aarch64 aarch64-linux-gnu aarch64" "s390x s390x-linux-gnu s390x" "armhf arm-linux-gnueabihf arm")
full=aarch64  # the one target that runs the slow and litmus labels too

. .ci/lib/binfmt.sh
registered=()
trap 'for q in "${registered[@]}"; do binfmt_unregister "$q"; done' EXIT

took() { echo "=== $1: $(($(date +%s) - $2)) s"; }

start=$(date +%s)
cmake -S . -B "$root/x86_64" "${common[@]}" >/dev/null
cmake --build "$root/x86_64" -j"$jobs" --target wire_xtarget >/dev/null
took "x86-64 wire_xtarget build" "$start"
wire=("x86_64=$root/x86_64/tests/wire/wire_xtarget")

for target in "${targets[@]}"; do
  read -r name triple qemu <<<"$target"
  build="$root/$name"
  start=$(date +%s)
  cmake -S . -B "$build" "${common[@]}" -DTESSREL_TEST_OPTIONS=-O0 -DTESSREL_TEST_TIMEOUT_SCALE=3 \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-linux-cross.cmake" -DTESSREL_CROSS_TRIPLE="$triple" >/dev/null
  cmake --build "$build" -j"$jobs" >/dev/null
  took "$name build" "$start"

  # A child finds the target's C library as the emulator does.
  export QEMU_LD_PREFIX=/usr/$triple
  runs() { "$build/tests/cxx/cxx_values_test" --gtest_list_tests >/dev/null 2>&1; }
  leave_out=(slow litmus)
  [ "$name" = "$full" ] && leave_out=()
  if ! runs; then
    if why=$(binfmt_register "$qemu"); then registered+=("$qemu"); fi
    if ! runs; then
      echo "$name: tests labelled exec not run: ${why:-its programs do not start through binfmt_misc}"
      leave_out+=(exec)
    fi
  fi
  start=$(date +%s)
  exclude=()
  ((${#leave_out[@]})) && exclude=(-LE "$(IFS='|'; echo "${leave_out[*]}")")
  echo "=== $name ($triple) suite under qemu-$qemu${exclude:+, without labels ${exclude[1]}}"
  # The fence-less build's litmus test must see pools tangle; under qemu the
  # guest's memory order is the host's, and it saw none in some runs.
  [ "$name" = "$full" ] && echo "$name: platform_fence_nofence_test not run: the emulator's memory order is the host's"
  exclude+=(-E '^platform_fence_nofence_test$')
  # The summary here, the whole output when a test failed.
  if ctest --test-dir "$build" -j"$jobs" --output-on-failure --no-tests=error "${exclude[@]}" >"$build/ctest.log" 2>&1; then
    sed -n '/tests passed/,$p' "$build/ctest.log"
  else
    cat "$build/ctest.log"
    exit 1
  fi
  took "$name tests" "$start"
  unset QEMU_LD_PREFIX
  wire+=("$name=env QEMU_LD_PREFIX=/usr/$triple qemu-$qemu $build/tests/wire/wire_xtarget")
done

. .ci/lib/wire-cross.sh
wire_cross "$root/wire" "${wire[@]}"
