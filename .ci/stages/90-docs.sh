#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The API reference and the man pages (build/docs: the library only, no
# tests):
#  - Doxygen renders the README and the public headers without a single
#    warning, and docs/doc-check.py finds every header, macro, type and
#    function documented;
#  - the committed man pages (docs/man) are what docs/man.py makes of the
#    headers now, each renders without a groff warning, and every export has
#    one;
#  - an install puts the reference in share/doc/tessrel/html (its index page
#    the README) and the pages in share/man/man3, where man finds them.
set -euo pipefail
build=build/docs
cmake -S . -B "$build" -DTESSREL_DOCS_WARN_AS_ERROR=ON \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
if ! cmake --build "$build" --target docs; then
  echo "Doxygen warned (above): the header comments need fixing"; exit 1
fi
python3 docs/doc-check.py "$build/docs/xml"
python3 docs/man.py --check
for page in docs/man/man3/*.3; do
  if out=$(cd docs/man && groff -man -z -ww -Tutf8 "man3/${page##*/}" 2>&1) && [ -z "$out" ]; then continue; fi
  echo "$page: $out"; exit 1
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -q 'Quick start' "$prefix/share/doc/tessrel/html/index.html" \
  || { echo "the installed reference's index page is not the README"; exit 1; }
for name in $(awk '/^ +[A-Za-z]/ { print $1 }' src/exports/tessrel.def) tessrel tessrel_check DmiCheckCreate; do
  MANPATH="$prefix/share/man" man -w 3 "$name" >/dev/null || { echo "man 3 $name: no page after an install"; exit 1; }
done
MANPATH="$prefix/share/man" MANWIDTH=80 man 3 DmiDupRowData 2>&1 | sed -n '1,6p'
echo "API reference: $build/docs/html/index.html; $(ls docs/man/man3 | wc -l) man pages"
