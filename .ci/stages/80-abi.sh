#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exported ABI (public types and function signatures) matches the record
# in abi/tessrel.abi. abidiff does not notice a lost alias: the exact symbol
# list is the export tests' job.
#
# A deliberate change updates the record in the same commit:
#   .ci/stages/80-abi.sh --update
#
# The release preset, with debug info for abidw to read; without identical-
# code folding, which leaves the folded functions with no debug info of their
# own and so outside the comparison.
set -euo pipefail
build=${TESSREL_ABI_BUILD:-build/abi}
cmake --preset release -B "$build" -DCMAKE_C_FLAGS="-g" -DCMAKE_CXX_FLAGS="-g -fno-ipa-icf" \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF -DTESSREL_WERROR=ON >/dev/null
cmake --build "$build" --target tessrel -j"${JOBS:-$(nproc)}" >/dev/null
lib="$build/libtessrel.so"
abidw_opts=(--exported-interfaces-only --no-corpus-path --no-comp-dir-path --no-show-locs)

if [ "${1:-}" = "--update" ]; then
  abidw "${abidw_opts[@]}" --out-file abi/tessrel.abi "$lib"
  echo "abi/tessrel.abi written from $lib"
  exit 0
fi

status=0
abidiff --no-show-locs abi/tessrel.abi "$lib" || status=$?
if ((status)); then
  echo "the ABI of $lib differs from abi/tessrel.abi (abidiff status $status)."
  echo "If the change is deliberate, run .ci/stages/80-abi.sh --update and commit the record with it."
  exit 1
fi
echo "ABI matches abi/tessrel.abi"
