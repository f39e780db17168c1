#!/bin/sh
# The DOS kit: the zip holds exactly HIRESGEN.COM, byte for byte the built
# program, and HIRESGEN.TXT; the text is ASCII with CR LF within 78 columns;
# the floppy image is labelled HIRESGEN and holds the same two files.
#
#   dos_kit_test.sh KIT_BASENAME BUILT_COM
set -eu
. "$(dirname "$0")/../need.sh"
# The archive tools (cpack and cmake -E tar through libarchive, zip, unzip,
# tar) get a UTF-8 locale, which a fresh machine may not set: libarchive
# reads no non-ASCII path without one. C.UTF-8 is always there.
export LC_ALL=C.UTF-8
kit=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
com=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "dos kit: $*" >&2; exit 1; }

[ -f "$kit.zip" ] || fail "$kit.zip was not made"
entries=$(cmake -E tar tf "$kit.zip" | sort | tr '\n' ' ')
[ "$entries" = "HIRESGEN.COM HIRESGEN.TXT " ] || fail "the zip holds '$entries'"
(cd "$scratch" && cmake -E tar xf "$kit.zip")
cmp "$scratch/HIRESGEN.COM" "$com" || fail "the zip's HIRESGEN.COM is not the built program"

text=$scratch/HIRESGEN.TXT
LC_ALL=C awk '
  { line = $0
    if (sub(/\r$/, "", line) != 1) { print "line " NR " does not end in CR LF"; bad = 1 }
    if (line ~ /\r/) { print "line " NR " holds a lone CR"; bad = 1 }
    if (length(line) > 78) { print "line " NR " is " length(line) " columns"; bad = 1 }
    if (line ~ /[^\t -~]/) { print "line " NR " is not printable ASCII"; bad = 1 } }
  END { exit bad }' "$text" || fail "HIRESGEN.TXT is not DOS text"
for needed in "80386" "64 KB" "DOS 2.0" "A:\\HIRESGEN" "ERRORLEVEL" "MIT" "Could not write to standard output."; do
  grep -qF "$needed" "$text" || fail "HIRESGEN.TXT does not say $needed"
done

command -v mdir >/dev/null || skip "mtools is not installed: the floppy image is not checked"
[ -f "$kit.img" ] || fail "$kit.img was not made"
[ "$(wc -c <"$kit.img")" -eq 368640 ] || fail "the image is not a 360 KB floppy"
listing=$(MTOOLS_SKIP_CHECK=1 mdir -i "$kit.img" ::)
echo "$listing"
echo "$listing" | grep -q "Volume in drive : is HIRESGEN" || fail "the image has no label HIRESGEN"
echo "$listing" | grep -Eq "^HIRESGEN +COM +$(wc -c <"$com") " || fail "the image has no HIRESGEN.COM of the program's size"
echo "$listing" | grep -Eq "^HIRESGEN +TXT " || fail "the image has no HIRESGEN.TXT"
[ "$(echo "$listing" | grep -Ec '^[A-Z0-9]+ +[A-Z0-9]* +[0-9]+ ')" -eq 2 ] || fail "the image holds more than the two files"
