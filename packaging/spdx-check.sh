#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, header, CMake and script file names its licence in its first
# lines (after a shebang): "SPDX-License-Identifier: MIT". Lists the files
# that do not and fails if there are any.
#   packaging/spdx-check.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files() { git ls-files; }
else
  files() { find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||'; }
fi
missing=0 checked=0
while IFS= read -r f; do
  [ -f "$f" ] || continue
  case "$f" in
    tests/fuzz/corpus/*|docs/man/*) continue ;;
    *.c|*.h|*.cpp|*.hpp|*.cmake|*.cmake.in|*/CMakeLists.txt|CMakeLists.txt|*.sh|*.py|*/debian/rules) ;;
    *) [ "$(head -c2 "$f")" = '#!' ] || continue ;;  # other scripts by their shebang
  esac
  checked=$((checked + 1))
  if ! head -n 5 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no SPDX-License-Identifier: MIT line: $f"
    missing=$((missing + 1))
  fi
done < <(files)
echo "$checked files checked, $missing without the licence line"
[ "$missing" -eq 0 ]
