# SPDX-License-Identifier: MIT
# Sourced by the Wine stages: wine_prefix <dir> makes <dir> the Wine prefix
# (the caller sets WINEARCH for a 32-bit one), starts one persistent server
# for it and creates the prefix before ctest starts: otherwise every test
# pays seconds for its own server and prefix set-up, and a server that a
# test starts inherits ctest's output pipe and keeps ctest waiting for ever.
# The server is stopped when the stage ends.
#
# An unhandled exception ends the program at once with its code: no
# debugger (winedbg) is started, which took seconds a crash, and under load
# a crashed program's status came back as 0 through it.
wine_prefix() {
  mkdir -p "$1"
  export WINEPREFIX="$1" WINEDEBUG=-all
  wineserver -p >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  wineboot --init >/dev/null 2>&1
  # Through the loader of the prefix's width: the registry view the tests read.
  local loader=wine
  if [ "${WINEARCH:-win64}" = win64 ]; then
    loader=$(command -v /usr/lib/wine/wine64 wine64 | head -n 1)
  fi
  "$loader" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d tessrel-no-debugger.exe /f >/dev/null 2>&1
}
