#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tessrel's source tree embedded in a user's project (tests/embed): a C-only
# project and a C++ one, each with add_subdirectory and with FetchContent
# from a local archive. With default options the library builds (without
# -Werror, without looking for GoogleTest), none of tessrel's tests,
# benchmarks or examples is built or registered, nor the checking
# descriptor's library, which nothing links; the user's program runs, and
# the user's `cmake --install` installs that program and nothing of
# tessrel's. With TESSREL_INSTALL=ON it installs tessrel's files too,
# exactly the set that tessrel's own top-level install does. Last, the
# README's FetchContent project, as a user copies it, fetching a local copy
# of the release archive (one tessrel-VERSION/ folder) instead of the
# release's URL, configures without a single developer warning (CMP0135
# among them), builds and runs.
set -euo pipefail
root=$PWD
build=build/embed
rm -rf "$build"
mkdir -p "$build"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./out -czf "$build/tessrel.tar.gz" .

# What tessrel installs as a project of its own.
cmake -S . -B "$build/top" -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
cmake --build "$build/top" -j"${JOBS:-$(nproc)}" >/dev/null
cmake --install "$build/top" --prefix "$root/$build/top-prefix" >/dev/null
(cd "$build/top-prefix" && find . -mindepth 1 \( -type f -o -type l \) | sort) >"$build/top-files.txt"
[ -s "$build/top-files.txt" ] || { echo "tessrel's own install installed nothing"; exit 1; }

installed() {  # <prefix>: every file and link under it, relative, sorted
  (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) | sort)
}

for lang in C CXX; do
  for way in subdirectory fetchcontent; do
    echo "--- $lang project, $way"
    dir="$build/$lang-$way"
    cmake -S tests/embed -B "$dir" -DEMBEDDER_LANGUAGE=$lang -DTESSREL_EMBED=$way -DTESSREL_SOURCE="$root" \
          -DTESSREL_URL="file://$root/$build/tessrel.tar.gz" >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
    if grep -qi 'googletest\|gtest' "$dir.log"; then
      cat "$dir.log"; echo "embedding tessrel looked for GoogleTest"; exit 1
    fi
    cmake --build "$dir" -j"${JOBS:-$(nproc)}" >"$dir-build.log" 2>&1 || { cat "$dir-build.log"; exit 1; }
    built=$(find "$dir" \( -type f -o -type l \) \( -name '*_test' -o -name 'tessrel_bench' -o -name 'tessrel_example' \
                        -o -name 'tessrel_threads' -o -name 'libtessrel_internal.a' -o -name 'libtessrel_check*' \) -print)
    if [ -n "$built" ]; then echo "embedding built what the embedder does not use: $built"; exit 1; fi
    tests=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
    [ "$tests" = 1 ] || { ctest --test-dir "$dir" -N; echo "expected the embedder's one test, found $tests"; exit 1; }
    ctest --test-dir "$dir" --output-on-failure

    prefix="$root/$dir-prefix"
    cmake --install "$dir" --prefix "$prefix" >/dev/null
    got=$(installed "$prefix")
    [ "$got" = "./bin/embedder" ] || { echo "the embedder's install holds more than its program:"; echo "$got"; exit 1; }

    cmake "$dir" -DTESSREL_INSTALL=ON >/dev/null
    cmake --build "$dir" -j"${JOBS:-$(nproc)}" >"$dir-build-install.log" 2>&1 || { cat "$dir-build-install.log"; exit 1; }
    prefix="$root/$dir-prefix-install"
    cmake --install "$dir" --prefix "$prefix" >/dev/null
    installed "$prefix" | grep -vxF ./bin/embedder >"$dir-installed.txt" || true
    if ! diff -u "$build/top-files.txt" "$dir-installed.txt"; then
      echo "with TESSREL_INSTALL=ON the embedder's install differs from tessrel's own (- own, + embedded)"; exit 1
    fi
    echo "installs its program alone; with TESSREL_INSTALL=ON, tessrel's $(wc -l <"$dir-installed.txt") files too"
  done
done

echo "--- the README's FetchContent project"
version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dir="$build/readme-fetchcontent"
mkdir -p "$dir/src"
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./out --transform "s,^\.,tessrel-$version," \
    -czf "$build/tessrel-$version.tar.gz" .
# The one ```cmake block that fetches tessrel, its URL pointed at the local copy.
awk '/^```cmake$/ { block = ""; inside = 1; next }
     /^```$/ && inside { if (block ~ /FetchContent_Declare\(tessrel/) printf "%s", block; inside = 0; next }
     inside { block = block $0 "\n" }' README.md >"$dir/src/CMakeLists.txt"
grep -q 'URL https://' "$dir/src/CMakeLists.txt" || { echo "README.md has no FetchContent block with a release URL"; exit 1; }
sed -i "s|URL https://[^ ]*|URL file://$root/$build/tessrel-$version.tar.gz|" "$dir/src/CMakeLists.txt"
cat >"$dir/src/app.c" <<'EOF'
#include <tessrel.h>
int main(void) {
    DmiStatus st = DmiErrNone;
    DmiString *s = DmiNewString("fetched", NULL, &st);
    int ok = s && s->size == 8 && st == DmiErrNone;
    return DmiFreeString(s, NULL) == DmiErrNone && ok ? 0 : 1;
}
EOF
# As written, and in a project of older policies (CMP0135 unset: there the
# block alone keeps the warning away).
for minimum in written 3.16; do
  rm -rf "$dir/build"
  [ "$minimum" = written ] || sed -i "s/^cmake_minimum_required(VERSION [0-9.]*)/cmake_minimum_required(VERSION $minimum)/" \
                                   "$dir/src/CMakeLists.txt"
  cmake -S "$dir/src" -B "$dir/build" -Werror=dev >"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
  if grep -q 'CMake Warning\|CMP0135' "$dir.log"; then cat "$dir.log"; echo "the README's FetchContent block warns"; exit 1; fi
done
cmake --build "$dir/build" -j"${JOBS:-$(nproc)}" >"$dir-build.log" 2>&1 || { cat "$dir-build.log"; exit 1; }
"$dir/build/app" || { echo "the README's FetchContent project's program failed"; exit 1; }
echo "the README's FetchContent block configures without a warning, builds and runs"
