#!/usr/bin/env bash
# Install tessrel into a staging prefix and move the tree (both package files
# must find it relative to themselves), then build and run a separate
# consumer project against it: a C program through pkg-config and a C++
# program through find_package(tessrel CONFIG), and a C program of the
# checking descriptor each way (tessrel_check.pc, find_package(tessrel_check
# CONFIG)). Shared library, then static.
set -euo pipefail
root=$PWD
work=build/consumer
version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$work"
for kind in shared static; do
  shared=ON
  [ "$kind" = static ] && shared=OFF
  cmake -S . -B "$work/$kind/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
        -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
  cmake --build "$work/$kind/build" --target tessrel tessrel_check -j"$(nproc)" >/dev/null
  cmake --install "$work/$kind/build" --prefix "$root/$work/$kind/staged" >/dev/null
  mv "$work/$kind/staged" "$work/$kind/prefix"
  prefix="$root/$work/$kind/prefix"
  pcdir=$(dirname "$(find "$prefix" -name tessrel.pc)")
  echo "--- $kind: pkg-config says: $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs tessrel)"
  for way in pkg-config cmake; do
    echo "--- $kind library through $way"
    PKG_CONFIG_PATH=$pcdir ctest --build-and-test tests/consumer "$work/$kind/consumer-$way" \
      --build-generator "Unix Makefiles" \
      --build-options -DTESSREL_CONSUME=$way -DTESSREL_EXPECT_VERSION="$version" -DCMAKE_PREFIX_PATH="$prefix" \
      --test-command ctest --output-on-failure
  done
done
