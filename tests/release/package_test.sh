#!/bin/sh
# The Debian package: cpack makes it from the build tree, it holds what it
# should, its README links only to what it ships, lintian finds no error or
# warning, and the program taken out of it makes of the sample what the
# built program makes; every file in it is dated EPOCH, the release's
# time, as the release's package is. Its scratch files, and every tool's, go
# when it ends.
#
#   package_test.sh BUILD_DIR VERSION EPOCH
set -eu
. "$(dirname "$0")/../need.sh"
. "$(dirname "$0")/shipped_readme.sh"
# The archive tools (cpack and cmake -E tar through libarchive, zip, unzip,
# tar) get a UTF-8 locale, which a fresh machine may not set: libarchive
# reads no non-ASCII path without one. C.UTF-8 is always there.
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
version=$2
epoch=$3
scratch=$(mktemp -d "$build/package-test.XXXXXX")
# lintian leaves a directory of its own in TMPDIR, and cannot work in one
# whose path is not ASCII, as a build tree's may be: it gets a private
# one, removed with the scratch.
lintian_tmp=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-lintian.XXXXXX")
trap 'rm -rf "$scratch" "$lintian_tmp"' EXIT
export TMPDIR="$scratch"  # what else the tools leave goes with the scratch
fail() { echo "package: $*" >&2; exit 1; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed: no package is made"
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log") || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch"/out/hiresgen_"$version"_*.deb)

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||' | grep -v '/$' | sort >"$scratch/listing"
cat "$scratch/listing"
# The files every package holds, one a line.
package_files=$(cd "$(dirname "$0")" && pwd)/package_files.txt
diff "$package_files" "$scratch/listing" || fail "the package does not hold what it should"
# Every member's time, in UTC, whole seconds; none may be another's.
dated=$(TZ=UTC0 dpkg-deb --fsys-tarfile "$deb" | TZ=UTC0 tar -tv --full-time | awk '{ print $4 " " $5 }' | sort -u)
[ "$dated" = "$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
  fail "the package's files are dated $dated, not the release's time"
dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= ' || fail "the package does not depend on the C library"

dpkg-deb -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/hiresgen
readelf -S "$program" | grep -q "\.symtab" && fail "the program is not stripped"
cmp "$scratch/root/usr/share/hiresgen/HIRESGEN.COM" "$build/hiresgen.com" || fail "the DOS program differs from the built one"
gzip -t "$scratch/root/usr/share/man/man1/hiresgen.1.gz" || fail "the man page is not gzipped"
shipped_readme "$scratch/root/usr/share/doc/hiresgen/README.md" "$version" || fail "the shipped README is not the users'"
zcat "$scratch/root/usr/share/doc/hiresgen/changelog.gz" | head -n 1 | grep -q "^hiresgen ($version) " ||
  fail "the package's changelog is not headed $version"

for who in packaged built; do
  mkdir "$scratch/$who"
  for f in EGAHIRES.DRV setup.exe egahires.grb egahires.lgo; do cp "$build/sample/$f" "$scratch/$who/"; done
done
(cd "$scratch/packaged" && "$program" >../packaged.out 2>&1) || fail "the packaged program failed on the sample"
(cd "$scratch/built" && "$build/hiresgen" >../built.out 2>&1)
cmp "$scratch/packaged.out" "$scratch/built.out" || fail "the packaged program says something else"
diff -r "$scratch/packaged" "$scratch/built" || fail "the packaged program made other files"

command -v lintian >/dev/null || skip "lintian is not installed: the package is not linted"
TMPDIR=$lintian_tmp lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings"
