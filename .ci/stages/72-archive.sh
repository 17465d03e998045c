#!/usr/bin/env bash
# The static archive defines no global symbol a user's own could clash with
# in a static link: each is an exported name, a Dmi... name, or in the
# library's namespace tessrel:: (mangled _ZN7tessrel..., and the guard
# variables, thread-local wrappers and const members of it). Nothing else is
# allowed: the compiler emits no global of its own here.
set -euo pipefail
build=build/archive
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DTESSREL_WERROR=ON \
      -DTESSREL_BUILD_TESTS=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target tessrel -j"$(nproc)" >/dev/null
archive="$build/libtessrel.a"

# Defined global (and weak) symbols, one name a line.
nm --defined-only -g "$archive" | awk 'NF == 3 { print $3 }' | sort -u >"$build/globals.txt"
cut -d' ' -f1 "$build/exports/exports.txt" | sort -u >"$build/exported.txt"
grep -vxF -f "$build/exported.txt" "$build/globals.txt" \
  | grep -vE '^Dmi' \
  | grep -vE '^_Z(GV|TH|TW)?N[KVr]*7tessrel' >"$build/foreign.txt" || true

count=$(wc -l <"$build/globals.txt")
if [ -s "$build/foreign.txt" ]; then
  echo "$archive defines global symbols outside the exports, Dmi... and tessrel:: :"
  c++filt <"$build/foreign.txt" | paste -d'\t' "$build/foreign.txt" - | sed 's/^/  /'
  exit 1
fi
echo "$archive: $count global symbols, each exported, Dmi... or in tessrel::"
