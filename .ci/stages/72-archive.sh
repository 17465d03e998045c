#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The static archives (libtessrel.a and the checking descriptor's
# libtessrel_check.a) define no global symbol a user's own could clash with
# in a static link: each is an exported name, a Dmi... name, or in the
# library's namespace tessrel:: (mangled _ZN7tessrel..., and the guard
# variables, thread-local wrappers and const members of it). Nothing else is
# allowed: the compiler emits no global of its own here.
set -euo pipefail
build=build/archive
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DTESSREL_WERROR=ON \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target tessrel tessrel_check -j"${JOBS:-$(nproc)}" >/dev/null
cut -d' ' -f1 "$build/exports/exports.txt" | sort -u >"$build/exported.txt"

status=0
for archive in "$build/libtessrel.a" "$build/libtessrel_check.a"; do
  name=$(basename "$archive" .a)
  # Defined global (and weak) symbols, one name a line.
  nm --defined-only -g "$archive" | awk 'NF == 3 { print $3 }' | sort -u >"$build/$name-globals.txt"
  grep -vxF -f "$build/exported.txt" "$build/$name-globals.txt" \
    | grep -vE '^Dmi' \
    | grep -vE '^_Z(GV|TH|TW)?N[KVr]*7tessrel' >"$build/$name-foreign.txt" || true
  count=$(wc -l <"$build/$name-globals.txt")
  if [ -s "$build/$name-foreign.txt" ]; then
    echo "$archive defines global symbols outside the exports, Dmi... and tessrel:: :"
    c++filt <"$build/$name-foreign.txt" | paste -d'\t' "$build/$name-foreign.txt" - | sed 's/^/  /'
    status=1
  else
    echo "$archive: $count global symbols, each exported, Dmi... or in tessrel::"
  fi
done
exit $status
