#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The API reference and the man pages (build/docs: the library only, no
# tests):
#  - Doxygen renders the README and the public headers without a single
#    warning, and docs/doc-check.py finds every header, macro, type and
#    function documented;
#  - the committed man pages (docs/man) are what docs/man.py makes of the
#    headers now; every function, type and status code of the headers
#    (docs/man.py's HEADERS) has one; `man --warnings` says nothing of any;
#  - an install puts the reference in share/doc/tessrel/html (its index page
#    the README), the pages in share/man/man3, where man finds them (types in
#    section 3type, constants in 3const), and the changelog beside the README.
set -euo pipefail
build=build/docs
cmake -S . -B "$build" -DTESSREL_DOCS_WARN_AS_ERROR=ON \
      -DBUILD_TESTING=OFF -DTESSREL_EXAMPLES=OFF -DTESSREL_BENCHMARKS=OFF >/dev/null
if ! cmake --build "$build" --target docs; then
  echo "Doxygen warned (above): the header comments need fixing"; exit 1
fi
python3 docs/doc-check.py "$build/docs/xml"
python3 docs/man.py --check
# man renders each page as a reader gets it (.so links followed, from docs/man).
for page in docs/man/man3/* docs/man/man1/*; do
  if out=$(cd docs/man && MANWIDTH=80 man --warnings -E UTF-8 -l "${page#docs/man/}" 2>&1 >/dev/null) \
     && [ -z "$out" ]; then continue; fi
  echo "$page: man --warnings: $out"; exit 1
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
grep -q 'Quick start' "$prefix/share/doc/tessrel/html/index.html" \
  || { echo "the installed reference's index page is not the README"; exit 1; }
for name in $(awk '/^ +[A-Za-z]/ { print $1 }' src/exports/tessrel.def) tessrel tessrel_check DmiCheckCreate \
            tessrel_wire DmiEncodeRowData DmiDecodeRowData DmiWireDecode; do
  MANPATH="$prefix/share/man" man -w 3 "$name" >/dev/null || { echo "man 3 $name: no page after an install"; exit 1; }
done
for page in docs/man/man3/*.3type docs/man/man3/*.3const; do
  name=${page##*/}; section=${name##*.}; name=${name%.*}
  MANPATH="$prefix/share/man" man -w "$section" "$name" >/dev/null \
    || { echo "man $section $name: no page after an install"; exit 1; }
done
MANPATH="$prefix/share/man" man -w 1 tessrel-wire >/dev/null || { echo "man 1 tessrel-wire: no page after an install"; exit 1; }
[ -f "$prefix/share/doc/tessrel/CHANGELOG.md" ] || { echo "an install has no CHANGELOG.md"; exit 1; }
MANPATH="$prefix/share/man" MANWIDTH=80 man 3 DmiDupRowData 2>&1 | sed -n '1,6p'
MANPATH="$prefix/share/man" MANWIDTH=80 man DmiErrOutOfMemory 2>&1 | sed -n '1,3p'
echo "API reference: $build/docs/html/index.html; $(ls docs/man/man3 | wc -l) man pages and links"
