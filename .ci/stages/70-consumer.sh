#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Install the shared and the static library side by side into one staging
# prefix (and the static one alone into another), move both trees (the
# package files must find them relative to themselves), then build and run
# a separate consumer project against them: C through pkg-config (tessrel.pc,
# tessrel-static.pc), C++ and C through find_package(tessrel CONFIG) picking
# each kind, a C program of the checking descriptor each way (its own .pc
# files and package), a program of the wire library alone each way, and the
# README's own cc command lines; and the installed command, from the moved
# prefix.
set -euo pipefail
root=$PWD
work=build/consumer
version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$work"
for kind in shared static; do
  shared=ON
  [ "$kind" = static ] && shared=OFF
  cmake -S . -B "$work/$kind-build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
        -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
  cmake --build "$work/$kind-build" --target tessrel tessrel_check tessrel_wire tessrel-wire -j"${JOBS:-$(nproc)}" >/dev/null
  cmake --install "$work/$kind-build" --prefix "$root/$work/staged-both" >/dev/null
done
cmake --install "$work/static-build" --prefix "$root/$work/staged-static" >/dev/null
mv "$work/staged-both" "$work/both"
mv "$work/staged-static" "$work/static-only"
both="$root/$work/both"
static_only="$root/$work/static-only"
pcdir=$(dirname "$(find "$both" -name tessrel.pc)")
for pc in tessrel tessrel-static tessrel_check tessrel_check-static tessrel_wire tessrel_wire-static; do
  echo "--- pkg-config $pc says: $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs $pc)"
done

# consume <name> <prefix> <expected SHARED|STATIC> <cmake options...>
consume() {
  local name=$1 prefix=$2 expect=$3
  shift 3
  echo "--- $name"
  PKG_CONFIG_PATH=$pcdir ctest --build-and-test tests/consumer "$work/$name" \
    --build-generator "Unix Makefiles" \
    --build-options -DTESSREL_EXPECT_VERSION="$version" -DTESSREL_EXPECT_TYPE="$expect" \
                    -DCMAKE_PREFIX_PATH="$prefix" "$@" \
    --test-command ctest --output-on-failure
}
consume pkg-config-shared "$both" SHARED -DTESSREL_CONSUME=pkg-config -DTESSREL_PC=tessrel
consume pkg-config-static "$both" STATIC -DTESSREL_CONSUME=pkg-config -DTESSREL_PC=tessrel-static
consume cmake-default "$both" SHARED -DTESSREL_CONSUME=cmake
consume cmake-static "$both" STATIC -DTESSREL_CONSUME=cmake -DTESSREL_SHARED_LIBS=OFF
consume cmake-static-only "$static_only" STATIC -DTESSREL_CONSUME=cmake

# Asking for a kind that is not installed finds nothing, with a reason.
echo "--- cmake asking for the shared library where only the static one is"
if out=$(cmake -S tests/consumer -B "$work/cmake-missing" -DTESSREL_CONSUME=cmake -DTESSREL_SHARED_LIBS=ON \
           -DCMAKE_PREFIX_PATH="$static_only" 2>&1); then
  echo "find_package(tessrel) with TESSREL_SHARED_LIBS=ON found a library in a static-only prefix"; exit 1
fi
grep -q "the shared tessrel library is not installed" <<<"$out" || { echo "$out"; exit 1; }

# The README's command lines, as a user types them.
echo "--- cc with pkg-config, shared (rpath) and static"
export PKG_CONFIG_PATH=$pcdir
cc -o "$work/cc-shared" tests/consumer/consumer.c $(pkg-config --cflags --libs tessrel) \
   -Wl,-rpath,"$(pkg-config --variable=libdir tessrel)"
cc -o "$work/cc-static" tests/consumer/consumer.c $(pkg-config --cflags --libs tessrel-static)
"$work/cc-shared"
"$work/cc-static"
readelf -d "$work/cc-shared" | grep -q 'NEEDED.*libtessrel\.so\.1' || { echo "cc-shared: not linked to libtessrel.so.1"; exit 1; }
if readelf -d "$work/cc-static" | grep -q 'NEEDED.*libtessrel'; then echo "cc-static needs libtessrel"; exit 1; fi

# A program of the wire library alone, linked as compilers that default to
# --as-needed and RUNPATH link it (Ubuntu, Fedora): libtessrel is then the
# wire library's need, found by its own RUNPATH.
echo "--- cc with pkg-config, the wire library alone"
cc -o "$work/cc-wire" tests/consumer/consumer_wire.c $(pkg-config --cflags --libs tessrel_wire) \
   -Wl,-rpath,"$(pkg-config --variable=libdir tessrel_wire)" -Wl,--as-needed -Wl,--enable-new-dtags
"$work/cc-wire"

# The installed command starts from the moved prefix.
echo "--- tessrel-wire --types from the moved prefix"
"$both/bin/tessrel-wire" --types >/dev/null

# The installed valgrind suppressions, as the README says to use them, on a
# Release program of the shared library, on the same with the library
# stripped (as the Debian package ships it), and on a static program.
echo "--- valgrind with the installed suppressions"
supp="$both/share/tessrel/tessrel.supp"
stripped="$work/stripped"
mkdir -p "$stripped"
cp "$(pkg-config --variable=libdir tessrel)/libtessrel.so.1" "$stripped/" && strip "$stripped/libtessrel.so.1"
bash .ci/lib/valgrind-supp.sh "$supp" "$work/cc-shared"
bash .ci/lib/valgrind-supp.sh "$supp" "$work/cc-shared" "$root/$stripped"
bash .ci/lib/valgrind-supp.sh "$supp" "$work/cc-static"
