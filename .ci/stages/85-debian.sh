#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages (build/deb): packaging/deb.sh builds them, without
# the test suite (nocheck: the same compiler's optimised suite runs, with
# more of its labels, in 15-release, and a package builder runs it as
# debian/rules says); lintian finds no error and no warning; the .symbols file of
# libtessrel1 names exactly the export table. Then the packages are unpacked
# into a temporary root (dpkg -x: nothing is installed on this machine), and
# the debian/tests programs are built against that root and run.
set -euo pipefail
root=$PWD
out=build/deb
rm -rf "$out"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" DEB_JOBS=${DEB_JOBS:-${JOBS:-$(nproc)}} \
  packaging/deb.sh "$out" >"$root/build/deb.log" 2>&1 || { tail -n 80 build/deb.log; exit 1; }

# Errors and warnings fail; info and pedantic tags are shown (the ones kept
# are listed in packaging/README.md).
# (As root lintian says once that it is not recommended; that is no tag.)
lintian --fail-on error,warning --info --pedantic "$out"/*.deb

# The README's install line installs what it names: apt-get simulates it
# (-s: nothing is installed) on the packages just built, and every package
# the line names is one it would install.
line=$(grep -m1 '^apt-get install \./out/' README.md)
[ -n "$line" ] || { echo "README.md has no apt-get install line for ./out/"; exit 1; }
# shellcheck disable=SC2206  # the line's globs name the built files
files=(${line//.\/out\//./$out/})
files=("${files[@]:2}")
sim=$(apt-get install -s "${files[@]}" 2>&1) || { echo "$sim"; echo "the README's install line fails"; exit 1; }
for file in "${files[@]}"; do
  [ -e "$file" ] || { echo "the README's line names $file, which the build did not make"; exit 1; }
  name=$(basename "$file"); name=${name%%_*}
  grep -q "^Inst $name " <<<"$sim" || { echo "$sim"; echo "the README's line does not install $name"; exit 1; }
done
echo "README: $line installs what it names"

# The symbols file is what makes a lost symbol fail the package build: it
# must name the whole export table.
diff <(awk '/^ +[A-Za-z]/ { print $1 }' src/exports/tessrel.def | sort) \
     <(sed -n 's/^ \([A-Za-z0-9_]*\)@Base .*/\1/p' packaging/debian/libtessrel1.symbols | sort) \
  || { echo "packaging/debian/libtessrel1.symbols differs from src/exports/tessrel.def"; exit 1; }

debroot=$(mktemp -d)
trap 'rm -rf "$debroot"' EXIT
for deb in "$out"/libtessrel1_*.deb "$out"/libtessrel-check1_*.deb "$out"/libtessrel-wire1_*.deb \
           "$out"/tessrel-wire_*.deb "$out"/libtessrel-dev_*.deb; do
  dpkg -x "$deb" "$debroot"
done

# A later version that has lost a symbol fails, as dh_makeshlibs runs the
# check (dpkg lets the version that introduced a symbol drop it, so the
# check is made as the next version): the real library passes, a library
# of the same SONAME with one export only does not.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
symcheck() {  # symcheck <package root> <library> [package]
  local package=${3:-libtessrel1}
  dpkg-gensymbols -c4 -v"$version+1" -p"$package" -P"$1" -e"$2" -Ipackaging/debian/"$package".symbols \
    -O"$1/symbols.out" >"$1/symbols.log" 2>&1
}
symcheck "$debroot" "$debroot/usr/lib/$multiarch/libtessrel.so.1" || { cat "$debroot/symbols.log"; exit 1; }
symcheck "$debroot" "$debroot/usr/lib/$multiarch/libtessrel_wire.so.1" libtessrel-wire1 \
  || { cat "$debroot/symbols.log"; exit 1; }
lost=$(mktemp -d -p "$debroot")
echo 'void DmiAlloc(void) {}' >"$lost/lost.c"
cc -shared -fPIC -Wl,-soname,libtessrel.so.1 -o "$lost/libtessrel.so.1" "$lost/lost.c"
if symcheck "$lost" "$lost/libtessrel.so.1" || ! grep -q 'disappeared' "$lost/symbols.log"; then
  cat "$lost/symbols.log"; echo "a library without most exports passed the symbols check"; exit 1
fi
echo "symbols: a lost export fails the package build"
for test in pkg-config cmake command; do
  echo "--- debian/tests/$test against the unpacked packages"
  AUTOPKGTEST_TMP=$(mktemp -d -p "$debroot") TESSREL_DEB_ROOT=$debroot packaging/debian/tests/$test
done
# The man pages are in the -dev package, one for each export of each library.
for name in $(awk '/^ +[A-Za-z]/ { print $1 }' src/exports/tessrel.def) \
            $(sed -n 's/^ \([A-Za-z0-9_]*\)@Base .*/\1/p' packaging/debian/libtessrel-wire1.symbols); do
  [ -e "$debroot/usr/share/man/man3/$name.3.gz" ] || [ -L "$debroot/usr/share/man/man3/$name.3.gz" ] \
    || { echo "libtessrel-dev has no page $name(3)"; exit 1; }
done
MANPATH="$debroot/usr/share/man" man -w 3 DmiDupRowData >/dev/null
echo "packages: $(cd "$out" && ls ./*.deb | tr '\n' ' ')"
