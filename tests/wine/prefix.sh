#!/bin/sh
# SPDX-License-Identifier: MIT
# The Wine prefix of a cross build's tests, as a ctest fixture:
#   prefix.sh start PREFIX win64|win32 LOADER   before the first Wine test
#   prefix.sh stop  PREFIX win64|win32 LOADER   after the last one
# start makes the prefix, starts one persistent server for it and creates
# the prefix with wineboot, so that tests started side by side (ctest -j)
# find it ready instead of racing to create one (and one of them failing
# with the server's "chdir to .../server-...: No such file or directory"),
# and so that no test pays seconds for a server and prefix of its own.
# Every program goes through LOADER, the loader of the prefix's width:
# Debian's wineboot and wine scripts take the 32-bit one, which does not
# start where the machine runs no 32-bit code.
# Every Wine process here has its output on /dev/null: a server that holds
# ctest's output pipe keeps ctest waiting for it for ever.
# It also names no debugger for unhandled exceptions: a crashing test ends
# at once with its code instead of starting winedbg, which took seconds and,
# under load, reported the crash as status 0.
set -eu
mode=$1 prefix=$2 arch=$3 loader=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH="$arch"
case "$mode" in
start)
  mkdir -p "$prefix"
  # Already running (a second fixture run, or the caller's own): kept.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  "$loader" wineboot --init </dev/null >/dev/null 2>&1
  "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d tessrel-no-debugger.exe /f </dev/null >/dev/null 2>&1
  [ -d "$prefix/drive_c" ] || { echo "no Wine prefix made in $prefix"; exit 1; }
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop PREFIX win64|win32 LOADER" >&2
  exit 2
  ;;
esac
