#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Build tests/msvc/abi.c for the MSVC ABI against an unpacked SDK archive and
# run it under Wine:
#   tests/msvc/run.sh SDK_DIR win64|win32 WORK_DIR
# clang for *-pc-windows-msvc, freestanding (clang's own stdint.h/stddef.h,
# no MSVC runtime); lld-link against the archive's tessrel.lib and mingw's
# libkernel32.a (x86: /safeseh:no, mingw's import objects carry no SEH
# table). WINEPREFIX and a running wineserver are the caller's; WINE is the
# loader of the program's width, or "none" to build and not run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sdk=$1 arch=$2 work=$3
case "$arch" in
  win64) target=x86_64-pc-windows-msvc; mingw=x86_64-w64-mingw32; machine=x64; extra=() ;;
  win32) target=i686-pc-windows-msvc; mingw=i686-w64-mingw32; machine=x86; extra=(/safeseh:no) ;;
  *) echo "usage: $0 SDK_DIR win64|win32 WORK_DIR" >&2; exit 2 ;;
esac
mkdir -p "$work"
# The layout table the library is compiled against, its rows alone (the
# C++-only row of the value area's own type left out), and the list macro's
# rows for each counted list: the lists of the one list of record types
# (tessrel_fields.hpp, C++ only), its NUMBERS and LIST shapes, as
# layout.cpp passes it.
awk '/^#define TESSREL_LIST/ { inlist = 1 }
     inlist { print; if (!/\\$/) inlist = 0; next }
     /^TESSREL_(AT|RECORD|LIST)\(/ && !/decltype/' "$here/../../src/types/layout.cpp" >"$work/layout_rows.h"
grep -q '^TESSREL_RECORD_TYPES(TESSREL_NO_TYPE, TESSREL_NO_TYPE, TESSREL_LIST, TESSREL_LIST, TESSREL_NO_TYPE)' \
  "$here/../../src/types/layout.cpp" || { echo "layout.cpp's lists are not the NUMBERS and LIST shapes"; exit 1; }
awk '/^#define TESSREL_RECORD_TYPES/ { m = 1 } m { print; if (!/\\$/) exit }' "$here/../../include/tessrel_fields.hpp" \
  | grep -oE '\b(NUMBERS|LIST)\([A-Za-z]+\)' | sed -E 's/^[A-Z]+\(([A-Za-z]+)\)$/TESSREL_LIST(\1)/' >>"$work/layout_rows.h"
clang=$(command -v clang-14 || command -v clang)
lld=$(command -v lld-link-14 || command -v lld-link)
"$clang" --target=$target -ffreestanding -fms-extensions -std=c11 -O1 -Wall -Wextra -Werror -fno-builtin \
  -I"$sdk/include" -I"$work" -c "$here/abi.c" -o "$work/abi.obj"
"$lld" /nologo /nodefaultlib /subsystem:console /entry:mainCRTStartup /machine:$machine "${extra[@]}" \
  /out:"$work/abi.exe" "$work/abi.obj" "$sdk/lib/tessrel.lib" "$sdk/lib/tessrel_wire.lib" "/usr/$mingw/lib/libkernel32.a"
# The program imports the DLLs through the .lib files: by name.
for dll in tessrel.dll tessrel_wire.dll; do
  llvm-readobj --coff-imports "$work/abi.exe" | grep -q "Name: $dll" \
    || { echo "abi.exe does not import $dll"; exit 1; }
  cp "$sdk/bin/$dll" "$work/"
done
[ "${WINE:-wine}" = none ] || "${WINE:-wine}" "$work/abi.exe"
