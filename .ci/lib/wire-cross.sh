# SPDX-License-Identifier: MIT
# The wire form across targets (tests/wire/xtarget.cpp), for the stages to
# source:
#   wire_cross DIR NAME=COMMAND...
# Each COMMAND (a wire_xtarget, with its emulator in front: split on spaces)
# writes its files to DIR/NAME; each then reads every other target's files
# (an equal tree, encoded back to the same bytes); and every target's files
# are those of the first NAME (wire_alike).
#   wire_alike DIR FIRST NAME...
# The files of each DIR/NAME are those of DIR/FIRST, byte for byte, with
# none missing or extra.
wire_alike() {
  local data=$1 first=$2 name file
  shift 2
  for name in "$@"; do
    diff <(cd "$data/$first" && ls) <(cd "$data/$name" && ls) >/dev/null \
      || { echo "wire form: $name wrote other files than $first"; return 1; }
    for file in "$data/$first"/*; do
      cmp -s "$file" "$data/$name/${file##*/}" \
        || { echo "wire form: ${file##*/} of $name differs from $first's"; return 1; }
    done
  done
}

wire_cross() {
  local data=$1 entry name other
  shift
  local -a names=()
  local -A command=()
  for entry in "$@"; do
    name=${entry%%=*}
    names+=("$name")
    command[$name]=${entry#*=}
  done
  rm -rf "$data"
  for name in "${names[@]}"; do
    mkdir -p "$data/$name"
    ${command[$name]} write "$data/$name" >/dev/null
  done
  for name in "${names[@]}"; do
    for other in "${names[@]}"; do
      [ "$other" = "$name" ] || ${command[$name]} read "$data/$other" >/dev/null
    done
  done
  wire_alike "$data" "${names[@]}"
  echo "wire form: ${names[*]}: each read the others' files, all alike byte for byte ($(ls "$data/${names[0]}" | wc -l) files each)"
}
