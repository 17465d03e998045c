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
#
# Every program goes through the loader of the prefix's width, $WINE_LOADER
# (set here): Debian's wine, wineboot and winepath scripts take the 32-bit
# one, which does not start where the machine runs no 32-bit code.
wine_loader() {  # wine_loader win64|win32: the loader of that width
  if [ "$1" = win64 ]; then command -v /usr/lib/wine/wine64 wine64 | head -n 1; else echo /usr/lib/wine/wine; fi
}
wine_prefix() {
  mkdir -p "$1"
  export WINEPREFIX="$1" WINEDEBUG=-all
  WINE_LOADER=$(wine_loader "${WINEARCH:-win64}")
  export WINE_LOADER
  wineserver -p >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  "$WINE_LOADER" wineboot --init >/dev/null 2>&1
  # The registry view the tests read.
  "$WINE_LOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d tessrel-no-debugger.exe /f >/dev/null 2>&1
}
