# SPDX-License-Identifier: MIT
# Sourced: binfmt_register NAME registers the user-mode emulator of a
# processor with the kernel's binfmt_misc, flag F (the interpreter is opened
# now, so it works inside any later root or namespace), so that every exec
# of such a program goes through it: children and death tests included, not
# only the programs ctest starts. NAME is a Debian qemu-user-static
# description (/usr/share/binfmts/qemu-NAME: aarch64, arm, s390x...) or
# i386, which Debian does not describe on x86-64. It mounts binfmt_misc
# first when it has to. Fails (status 1, a line saying why) where that
# cannot be done: not root, no emulator, no binfmt_misc.
# binfmt_unregister NAME removes the entry again.
binfmt_dir=/proc/sys/fs/binfmt_misc

binfmt_mount() {
  [ -w "$binfmt_dir/register" ] && return 0
  [ "$(id -u)" -eq 0 ] || { echo "binfmt_misc: not root, cannot register an emulator"; return 1; }
  mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>/dev/null || true
  [ -w "$binfmt_dir/register" ] || { echo "binfmt_misc: cannot be mounted here"; return 1; }
}

binfmt_register() {
  local name=$1 interpreter magic mask flags=F
  binfmt_mount || return 1
  if [ "$name" = i386 ]; then
    interpreter=/usr/bin/qemu-i386-static
    magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  else
    local desc=/usr/share/binfmts/qemu-$name
    [ -f "$desc" ] || { echo "binfmt_misc: no $desc (package qemu-user-static)"; return 1; }
    interpreter=$(sed -n 's/^interpreter //p' "$desc")
    magic=$(sed -n 's/^magic //p' "$desc")
    mask=$(sed -n 's/^mask //p' "$desc")
    # Debian's -binfmt-P interpreters expect the original argv[0] (flag P).
    grep -q '^preserve yes' "$desc" && flags=FP
  fi
  [ -x "$interpreter" ] || { echo "binfmt_misc: no emulator $interpreter (package qemu-user-static)"; return 1; }
  # Ours, or one already there (Debian's binfmt-support): either serves.
  [ -e "$binfmt_dir/tessrel-$name" ] && { echo 1 >"$binfmt_dir/tessrel-$name"; return 0; }
  [ "$name" != i386 ] && grep -qs '^enabled' "$binfmt_dir/qemu-$name" && return 0
  printf ':tessrel-%s:M::%s:%s:%s:%s\n' "$name" "$magic" "$mask" "$interpreter" "$flags" >"$binfmt_dir/register" \
    || { echo "binfmt_misc: the kernel refused the $name entry"; return 1; }
}

binfmt_unregister() {
  [ -e "$binfmt_dir/tessrel-$1" ] && echo -1 >"$binfmt_dir/tessrel-$1"
  return 0
}
