#!/bin/sh
# A release is a new entry at the top of doc/changelog and nothing else: in
# a copy of the tree with an entry for another version and day, the man
# page, HIRESGEN.TXT, the FreeDOS record, the kit's and the package's names,
# the package's version and changelog, the users' README and every name in
# the release follow, and every file is dated the entry's time, or
# SOURCE_DATE_EPOCH when it is set, which must be a number; an entry whose
# date is not a date is refused. The documents name no version, so none
# goes stale.
#
#   version_bump_test.sh SOURCE_DIR VERSION
set -eu
. "$(dirname "$0")/../need.sh"
# The archive tools (cpack and cmake -E tar through libarchive, zip, unzip,
# tar) get a UTF-8 locale, which a fresh machine may not set: libarchive
# reads no non-ASCII path without one. C.UTF-8 is always there.
export LC_ALL=C.UTF-8
source=$(cd "$1" && pwd)
old=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
fail() { echo "version bump: $*" >&2; exit 1; }
for tool in dpkg-deb unzip ninja; do
  command -v $tool >/dev/null || skip "$tool is not installed: the bump is not made"
done

stale=$(grep -nE "hiresgen[-_][0-9]+\.[0-9]+(\.[0-9]+)?[-_]" "$source/README.md" "$source/doc/DEVELOPING.md" || true)
[ -z "$stale" ] || fail "a document names a release's file by its version, which a bump leaves stale: $stale"

new=9.8.7
day=2027-03-01
# The entry is written five hours west of UTC, where that time is still
# the last day of February: the man page's day is the UTC one. An even
# second, as the zip's DOS times keep only those.
epoch=$(date -u -d "$day 01:02:04" +%s)
src=$scratch/src
mkdir "$src"
(cd "$source" && tar -cf - --exclude='./build*' --exclude=./.git .) | tar -xf - -C "$src"
{ printf 'hiresgen (%s) unstable; urgency=medium\n\n  * A bump.\n\n' "$new"
  printf ' -- hiresgen authors <hiresgen@users.invalid>  %s\n\n' "$(TZ=EST5 date -R -d "@$epoch")"
  cat "$source/doc/changelog"; } >"$src/doc/changelog"

# configure BUILD [ARGS...]: the copy's configure, the environment's
# SOURCE_DATE_EPOCH as the caller sets it.
configure() {
  build=$1
  shift
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >"$build.log" 2>&1
}
b=$scratch/b
unset SOURCE_DATE_EPOCH
configure "$b" || { cat "$b.log"; fail "the copy does not configure"; }
cmake --build "$b" --target hiresgen docs dos-kit >"$b.build.log" 2>&1 || { tail -n 30 "$b.build.log"; fail "the copy does not build"; }

head -n 1 "$b/doc/hiresgen.1" | grep -qxF ".TH HIRESGEN 1 $day \"hiresgen $new\" \"User Commands\"" ||
  fail "the man page is headed $(head -n 1 "$b/doc/hiresgen.1")"
head -n 1 "$b/doc/HIRESGEN.TXT" | grep -q "^HIRESGEN $new " || fail "HIRESGEN.TXT is headed $(head -n 1 "$b/doc/HIRESGEN.TXT")"
grep -q "hiresgen-$new-dos.img" "$b/doc/HIRESGEN.TXT" || fail "HIRESGEN.TXT does not name the $new floppy image"
tr -d '\r' <"$b/doc/HIRESGEN.LSM" | grep -qx "Version: *$new" || fail "the FreeDOS record is not of $new"
tr -d '\r' <"$b/doc/HIRESGEN.LSM" | grep -qx "Entered-date: *$day" || fail "the FreeDOS record is not dated $day"
grep -q "hiresgen_${new}_amd64.deb" "$b/doc/README.md" || fail "the users' README does not name the $new package"
! grep -n "$old" "$b/doc/README.md" >&2 || fail "the users' README names $old"

# dated ZIP TIME: every member of ZIP is dated TIME (YYYY-MM-DD hh:mm, UTC).
dated() {
  [ "$(unzip -Z -T "$1" | awk '/^[-d]/ { print $7 }' | sort -u)" = "$2" ] ||
    fail "$(basename "$1") holds members dated $(unzip -Z -T "$1" | awk '/^[-d]/ { print $7 }' | sort -u | tr '\n' ' '), not $2"
}
for kit in dos.zip dos.img freedos.zip; do
  [ -f "$b/dist/hiresgen-$new-$kit" ] || fail "no hiresgen-$new-$kit: $(ls "$b/dist" | tr '\n' ' ')"
done
dated "$b/dist/hiresgen-$new-freedos.zip" "$(date -u -d "@$epoch" +%Y%m%d.%H%M%S)"

(cd "$b" && cpack -G DEB -B "$scratch/deb" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
deb=$(ls "$scratch/deb"/hiresgen_*.deb)
[ "$(basename "$deb")" = "hiresgen_${new}_$(dpkg-deb -f "$deb" Architecture).deb" ] || fail "the package is $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$new" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"
dpkg-deb -x "$deb" "$scratch/root"
zcat "$scratch/root/usr/share/doc/hiresgen/changelog.gz" | head -n 1 | grep -q "^hiresgen ($new) " ||
  fail "the package's changelog is headed $(zcat "$scratch/root/usr/share/doc/hiresgen/changelog.gz" | head -n 1)"

# The whole release's names, as its configure lists them.
r=$scratch/r
if configure "$r" -DHIRESGEN_RELEASE=ON; then
  [ "$(wc -l <"$r/release-artefacts.txt")" -ge 8 ] || fail "the release lists $(cat "$r/release-artefacts.txt")"
  ! grep -v "hiresgen[-_]$new[-_]" "$r/release-artefacts.txt" >&2 || fail "a release file is not named for $new"
elif grep -q "The release needs" "$r.log"; then
  skip "$(grep -o "The release needs.*" "$r.log" | head -n 1): the release's names are not checked"
else
  cat "$r.log"; fail "the release does not configure"
fi

# SOURCE_DATE_EPOCH, set, dates every file; the man page keeps the entry's day.
SOURCE_DATE_EPOCH=1234567890 configure "$b" || { cat "$b.log"; fail "the copy does not configure with SOURCE_DATE_EPOCH set"; }
cmake --build "$b" --target docs dos-kit >"$b.build.log" 2>&1 || { tail -n 30 "$b.build.log"; fail "the copy does not build"; }
dated "$b/dist/hiresgen-$new-freedos.zip" "20090213.233130"
head -n 1 "$b/doc/hiresgen.1" | grep -q " $day " || fail "SOURCE_DATE_EPOCH moved the man page's date"
# Not a number: the configure step fails and says why.
if SOURCE_DATE_EPOCH=yesterday configure "$scratch/c"; then fail "SOURCE_DATE_EPOCH=yesterday was taken"; fi
grep -q "SOURCE_DATE_EPOCH is not a number" "$scratch/c.log" || { cat "$scratch/c.log"; fail "SOURCE_DATE_EPOCH=yesterday fails for another reason"; }
# A trailer whose day of the week is not its date's: the same.
sed -i '0,/^ -- /s/>  Sun, 28 Feb/>  Mon, 28 Feb/' "$src/doc/changelog"
if configure "$scratch/d"; then fail "an entry dated Mon, 28 Feb 2027, a Sunday, was taken"; fi
tr -s '\n ' '  ' <"$scratch/d.log" | grep -q "dated Mon, 28 Feb 2027 20:02:04 -0500, which is a Sun" ||
  { cat "$scratch/d.log"; fail "a wrong day of the week fails for another reason"; }
