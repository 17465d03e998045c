#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows SDK archives: the workflow presets sdk-win64 and sdk-win32
# build the DLLs in Release and write tessrel-<version>-win64.zip and
# -win32.zip with CPack. Each archive must unpack into one folder of its
# own name (tessrel-<version>-win64/), and hold the DLLs, both kinds of
# import library, the .def, the headers, the CMake package and the docs;
# then an MSVC-ABI program (tests/msvc) is linked against it and run under
# Wine, 64-bit and, where 32-bit Windows code runs (TESSREL_CI_WINE32), 32-bit.
set -euo pipefail
export TESSREL_WERROR="${TESSREL_WERROR:-ON}"
root=$PWD
source .ci/lib/wine.sh
version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for arch in win64 win32; do
  echo "--- sdk-$arch"
  cmake --workflow --preset sdk-$arch >"build/sdk-$arch.log" 2>&1 || { tail -n 60 "build/sdk-$arch.log"; exit 1; }
  zip="build/sdk-$arch/tessrel-$version-$arch.zip"
  [ -f "$zip" ] || { echo "no $zip"; exit 1; }
  work="$root/build/sdk-$arch/check"
  rm -rf "$work"
  mkdir -p "$work/unpacked"
  unzip -q "$zip" -d "$work/unpacked"
  top=$(ls -A "$work/unpacked")
  [ "$top" = "tessrel-$version-$arch" ] || { echo "$zip unpacks into '$top', not one folder tessrel-$version-$arch"; exit 1; }
  sdk="$work/unpacked/$top"
  for f in bin/tessrel.dll bin/tessrel_check.dll lib/tessrel.lib lib/tessrel_check.lib lib/libtessrel.dll.a \
           lib/libtessrel_check.dll.a lib/tessrel.def include/tessrel.h include/tessrel_check.h \
           lib/cmake/tessrel/tessrelConfig.cmake lib/cmake/tessrel/tessrel-msvc.cmake \
           lib/cmake/tessrel_check/tessrel_checkConfig.cmake \
           bin/tessrel_wire.dll lib/tessrel_wire.lib lib/libtessrel_wire.dll.a include/tessrel_wire.h \
           include/tessrel_wire.hpp lib/cmake/tessrel_wire/tessrel_wireConfig.cmake share/tessrel/tessrel.x \
           share/doc/tessrel/LICENSE share/doc/tessrel/README.md share/doc/tessrel/CHANGELOG.md; do
    [ -f "$sdk/$f" ] || { echo "$zip has no $f"; exit 1; }
  done
  # MSVC-style short-import members, one per export (the aliases too).
  imports=$(llvm-readobj "$sdk/lib/tessrel.lib" | grep -c 'Format: COFF-import-file')
  exports=$(grep -cE '^ +[A-Za-z]' src/exports/tessrel.def)
  [ "$imports" = "$exports" ] || { echo "tessrel.lib: $imports import members for $exports exports"; exit 1; }
  imports=$(llvm-readobj "$sdk/lib/tessrel_wire.lib" | grep -c 'Format: COFF-import-file')
  exports=$(grep -c '^TESSREL_WIRE_API' include/tessrel_wire.h)
  [ "$imports" = "$exports" ] || { echo "tessrel_wire.lib: $imports import members for $exports exports"; exit 1; }

  if [ $arch = win32 ]; then export WINEARCH=win32; else unset WINEARCH; fi
  # The loader of the program's width: through Debian's wine script a killed
  # 64-bit program reports 0.
  if [ $arch = win64 ] || [ "${TESSREL_CI_WINE32:-yes}" = yes ]; then
    wine_prefix "$work/wineprefix"
    WINE=$WINE_LOADER
  else
    WINE=none
  fi
  export WINE
  status=0
  timeout 120 tests/msvc/run.sh "$sdk" $arch "$work/msvc" || status=$?
  # The same program as a CMake consumer of the archive's package: it must
  # be given tessrel.lib (tests/msvc/CMakeLists.txt checks), and runs too.
  if ((status == 0)); then
    target=x86_64-pc-windows-msvc mingw=x86_64-w64-mingw32
    [ $arch = win32 ] && target=i686-pc-windows-msvc mingw=i686-w64-mingw32
    echo "--- find_package(tessrel) for $target"
    cmake -S tests/msvc -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$root/tests/msvc/msvc-toolchain.cmake" \
          -DTESSREL_MSVC_TARGET=$target -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$sdk" \
          -DTESSREL_LAYOUT_DIR="$work/msvc" -DTESSREL_KERNEL32="/usr/$mingw/lib/libkernel32.a" >"$work/cmake.log" 2>&1 \
      && cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 \
      && { [ "$WINE" = none ] || WINEPATH="$sdk/bin" timeout 120 "$WINE" "$work/cmake/abi.exe"; } \
      || { cat "$work/cmake.log"; status=1; }
  fi
  if [ "$WINE" = none ]; then
    echo "MSVC-ABI program for $arch linked, not run: this machine runs no 32-bit Windows code"
  fi
  wineserver -k >/dev/null 2>&1 || true
  ((status == 0)) || { echo "the MSVC-ABI program failed against $zip"; exit 1; }
done
