#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tessrel's source tree embedded in a user's project (tests/embed), with
# add_subdirectory and with FetchContent from a local archive, default
# options: the library builds (without -Werror, without looking for
# GoogleTest), none of tessrel's tests, benchmarks or examples is built or
# registered, and the user's program runs.
set -euo pipefail
root=$PWD
build=build/embed
rm -rf "$build"
mkdir -p "$build"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./out -czf "$build/tessrel.tar.gz" .
for way in subdirectory fetchcontent; do
  echo "--- $way"
  dir="$build/$way"
  cmake -S tests/embed -B "$dir" -DTESSREL_EMBED=$way -DTESSREL_SOURCE="$root" \
        -DTESSREL_URL="file://$root/$build/tessrel.tar.gz" >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
  if grep -qi 'googletest\|gtest' "$dir.log"; then
    cat "$dir.log"; echo "embedding tessrel looked for GoogleTest"; exit 1
  fi
  cmake --build "$dir" -j"${JOBS:-$(nproc)}" >"$dir-build.log" 2>&1 || { cat "$dir-build.log"; exit 1; }
  built=$(find "$dir" -type f \( -name '*_test' -o -name 'tessrel_bench' -o -name 'tessrel_example' \
                              -o -name 'tessrel_threads' -o -name 'libtessrel_internal.a' -o -name 'libtessrel_check_internal.a' \) -print)
  if [ -n "$built" ]; then echo "embedding built tessrel's own programs: $built"; exit 1; fi
  tests=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  [ "$tests" = 1 ] || { ctest --test-dir "$dir" -N; echo "expected the embedder's one test, found $tests"; exit 1; }
  ctest --test-dir "$dir" --output-on-failure
done
