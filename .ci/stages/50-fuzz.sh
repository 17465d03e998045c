#!/usr/bin/env bash
# libFuzzer targets built with clang 14 (build/fuzz), each run for about a
# minute from the committed corpus. libFuzzer writes new inputs into the
# first corpus folder, so the build's own folder comes first and the
# committed one stays untouched. A crash, leak or failed check fails.
set -euo pipefail
build=build/fuzz
seconds=${1:-60}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTESSREL_FUZZ=ON -DTESSREL_WERROR=ON -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_tree fuzz_pool fuzz_mix
for target in tree pool mix; do
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  log="$build/fuzz_$target.log"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
      "$build/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz_$target failed; the input is in $build/artifacts/$target/"
    exit 1
  fi
  echo "fuzz_$target: $(grep -E '^Done' "$log")," \
    "$(grep -oE 'stat::new_units_added: *[0-9]+' "$log"), corpus $(ls "$build/corpus/$target" | wc -l) inputs"
done
