#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Build the Debian binary packages from this source tree:
#   packaging/deb.sh OUTDIR
# The tree (without build/, out/ and .git) is copied to a temporary folder,
# packaging/debian/ becomes its debian/, and dpkg-buildpackage -us -uc -b
# runs there. The .deb files (and the .buildinfo and .changes) land in OUTDIR.
# Needs: dpkg-dev, debhelper, fakeroot, and the Build-Depends of
# packaging/debian/control (dpkg-buildpackage checks them).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

version=$(sed -n 's/^project(tessrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
if [ "$changelog" != "$version" ]; then
  echo "packaging/debian/changelog is at $changelog, the project at $version: add a changelog entry" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src="$work/tessrel-$version"
mkdir "$src"
tar -C "$root" --exclude=./build --exclude=./out --exclude=./.git -cf - . | tar -C "$src" -xf -
rm -rf "$src/debian"
cp -r "$src/packaging/debian" "$src/debian"
jobs=${DEB_JOBS:-$(nproc)}
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
cp "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
ls "$out"/*.deb
