# SPDX-License-Identifier: MIT
# Sourced once by .ci/run, after the installs: what this machine can
# execute, for the stages that need 32-bit code. It exports
#   TESSREL_CI_I386   native     i386 Linux programs run as they are
#                     emulated   they run through qemu-i386, registered with
#                                binfmt_misc: children and death tests too
#                     direct     through qemu-i386 named as ctest's emulator
#                                (no binfmt_misc here): programs a test
#                                starts itself do not run
#                     none       they do not run at all
#   TESSREL_CI_WINE32 yes|no     32-bit Windows programs run under Wine
# Setting TESSREL_CI_I386 beforehand (emulated, direct, none) takes that
# mode on a machine that could do better: the way to try the other paths
# where 32-bit code runs.
#
# A kernel may run no 32-bit x86 code at all (IA-32 emulation off); then
# every i386 program fails with "Exec format error". 32-bit Wine counts only
# where i386 runs natively: under the emulator each Wine process takes about
# a minute to start.
. "$(dirname "${BASH_SOURCE[0]}")/binfmt.sh"

machine_probe() {
  local dir mode=${TESSREL_CI_I386:-}
  dir=$(mktemp -d)
  printf 'int main(void) { return 0; }\n' >"$dir/probe.c"
  if ! gcc -m32 -o "$dir/probe" "$dir/probe.c" 2>/dev/null; then
    mode=none
    echo "=== machine: no 32-bit x86 compiler (gcc-multilib)"
  fi
  # An entry of ours left by an earlier run would make emulation look native.
  binfmt_unregister i386
  if [ -z "$mode" ]; then
    if "$dir/probe" 2>/dev/null; then mode=native; else mode=emulated; fi
  fi
  if [ "$mode" = emulated ]; then
    if ! binfmt_register i386 || ! "$dir/probe" 2>/dev/null; then
      binfmt_unregister i386
      mode=direct
    fi
  fi
  if [ "$mode" = direct ] && ! qemu-i386 "$dir/probe" 2>/dev/null; then mode=none; fi
  TESSREL_CI_WINE32=no
  if [ "$mode" = native ] && [ -x /usr/lib/wine/wine ] && \
     WINEPREFIX="$dir/wine" WINEDEBUG=-all timeout 60 /usr/lib/wine/wine --version >/dev/null 2>&1; then
    TESSREL_CI_WINE32=yes
  fi
  rm -rf "$dir"
  export TESSREL_CI_I386=$mode TESSREL_CI_WINE32
  echo "=== machine: i386 Linux programs: $TESSREL_CI_I386; 32-bit Wine: $TESSREL_CI_WINE32"
}
