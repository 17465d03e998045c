#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libFuzzer targets built with clang 14 (build/fuzz), run at once from the
# committed corpus with one fixed total budget of fuzzing time (default 180
# s, split evenly between the targets, side by side). libFuzzer
# writes new inputs into the first corpus folder, so the build's own folder
# comes first and the committed one stays untouched. A crash, leak or failed
# check fails.
set -euo pipefail
build=build/fuzz
total=${1:-180}
targets=(tree pool mix wire text)
seconds=$((total / ${#targets[@]}))
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTESSREL_FUZZ=ON -DTESSREL_WERROR=ON -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target fuzz_tree fuzz_pool fuzz_mix fuzz_wire fuzz_text
declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1 &
  pids[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  log="$build/fuzz_$target.log"
  if ! wait "${pids[$target]}"; then
    tail -n 80 "$log"
    echo "fuzz_$target failed; the input is in $build/artifacts/$target/"
    status=1
    continue
  fi
  echo "fuzz_$target: $(grep -E '^Done' "$log")," \
    "$(grep -oE 'stat::new_units_added: *[0-9]+' "$log"), corpus $(ls "$build/corpus/$target" | wc -l) inputs"
done
exit $status
