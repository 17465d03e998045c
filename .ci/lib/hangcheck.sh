#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# hangcheck.sh <build>: the deliberately hanging and crashing programs of
# <build>/tests/hangcheck (tests/timeouts.cmake), run by ctest with the
# suite's emulator and timeout rules. Passes only if ctest fails both: the
# hang by its timeout, the crash as a failure. Under Wine the suite's own
# fixture (tests/wine/prefix.sh) makes the prefix and serves it, as for the
# suite.
set -euo pipefail
build=$1
dir="$build/tests/hangcheck"
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no hang check in $build"; exit 1; }
cmake --build "$build" --target tessrel_hang tessrel_crash >/dev/null
status=0
out=$(ctest --test-dir "$dir" 2>&1) || status=$?
failed=$(grep -E $'^[ \t]*[0-9]+ - ' <<<"$out" | sed -E 's/^[[:space:]]*[0-9]+ - //' | paste -sd, -)
if [ "$status" -eq 0 ] || ! grep -qE '^[0-9]+% tests passed, 2 tests failed' <<<"$out" \
   || ! grep -qE '(^|,)hang \(Timeout\)' <<<"$failed" || ! grep -qE '(^|,)crash \(' <<<"$failed"; then
  echo "$out"
  echo "the hanging and the crashing test were not both failures in $build"; exit 1
fi
echo "hang check ($build): failed as they must: $failed"
