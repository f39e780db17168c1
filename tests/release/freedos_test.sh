#!/bin/sh
# The FreeDOS package: the zip holds exactly the LSM record, the program and
# its two texts, each name 8.3 in capitals; BIN/HIRESGEN.COM is the built
# program; the record runs from Begin3 to End in CR LF lines with every field
# FreeDOS's tools read, the release's version and date, the system alone as
# its platform with the machine's needs in the description, and no address; and
# the program, run from the unpacked package in DOSBox, makes of the sample
# what the POSIX program makes.
#
#   freedos_test.sh ZIP BUILT_COM VERSION DATE POSIX_PROGRAM SAMPLE_DIR DOSBOX_CONF
set -eu
. "$(dirname "$0")/../need.sh"
# The archive tools (cpack and cmake -E tar through libarchive, zip, unzip,
# tar) get a UTF-8 locale, which a fresh machine may not set: libarchive
# reads no non-ASCII path without one. C.UTF-8 is always there.
export LC_ALL=C.UTF-8
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
zip=$1 com=$2 version=$3 date=$4 posix=$(absolute "$5") sample=$6 conf=$(absolute "$7")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "freedos package: $*" >&2; exit 1; }
command -v unzip >/dev/null || skip "unzip is not installed: the FreeDOS package is not checked"
[ -f "$zip" ] || fail "$zip was not made"

names=$(unzip -Z1 "$zip" | tr '\n' ' ')
[ "$names" = "APPINFO/ APPINFO/HIRESGEN.LSM BIN/ BIN/HIRESGEN.COM DOC/ DOC/HIRESGEN/ DOC/HIRESGEN/HIRESGEN.TXT DOC/HIRESGEN/LICENSE.TXT " ] ||
  fail "the zip holds $names"
for name in $names; do
  for part in $(echo "$name" | tr '/' ' '); do
    echo "$part" | grep -Eqx '[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?' || fail "$name: $part is not an 8.3 name"
  done
done
pkg=$scratch/pkg
mkdir "$pkg"
unzip -q "$zip" -d "$pkg"
cmp "$pkg/BIN/HIRESGEN.COM" "$com" || fail "BIN/HIRESGEN.COM is not the built program"

for text in APPINFO/HIRESGEN.LSM DOC/HIRESGEN/HIRESGEN.TXT DOC/HIRESGEN/LICENSE.TXT; do
  LC_ALL=C awk '!/\r$/ { print FILENAME ": line " NR " does not end in CR LF"; bad = 1 } END { exit bad }' "$pkg/$text" ||
    fail "$text is not DOS text"
done
lsm=$(tr -d '\r' <"$pkg/APPINFO/HIRESGEN.LSM")
[ "$(printf '%s\n' "$lsm" | head -n 1)" = Begin3 ] || fail "the record does not begin with Begin3"
[ "$(printf '%s\n' "$lsm" | tail -n 1)" = End ] || fail "the record does not end with End"
# One field a line, as FreeDOS's tools read them.
! printf '%s\n' "$lsm" | sed '1d; $d' | grep -nvE '^[A-Za-z-]+: +[^ ]' >&2 || fail "the record holds a line that is not a field"
field() { printf '%s\n' "$lsm" | sed -n "s/^$1: *//p"; }
for name in Title Version Entered-date Summary Description Keywords Author Maintained-by Platforms Copying-policy; do
  [ "$(printf '%s\n' "$lsm" | grep -c "^$name:")" = 1 ] || fail "the record has no one field $name"
  [ -n "$(field "$name")" ] || fail "the record's $name is empty"
done
[ "$(field Version)" = "$version" ] || fail "the record's version is $(field Version), not $version"
[ "$(field Entered-date)" = "$date" ] || fail "the record's date is $(field Entered-date), not $date"
# The system alone under Platforms; what the machine needs is the description's.
[ "$(field Platforms)" = DOS ] || fail "the record's platforms are $(field Platforms), not DOS"
for needed in "80386" "64 KB"; do
  field Description | grep -qF "$needed" || fail "the record's description does not say $needed"
done
! printf '%s\n' "$lsm" | grep -nE '@|://' >&2 || fail "the record gives an address"

command -v dosbox >/dev/null || skip "dosbox is not installed: the package's program is not run"
inputs="EGAHIRES.DRV setup.exe egahires.grb egahires.lgo"
mkdir "$scratch/env" "$scratch/ref" "$scratch/out"
for f in $inputs; do cp "$sample/$f" "$scratch/env/"; cp "$sample/$f" "$scratch/ref/"; done
(cd "$scratch/ref" && "$posix" >../ref.out 2>&1) || fail "the POSIX program failed on the sample"
(cd "$scratch" && HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$conf" \
  -c "mount c $scratch/env" -c "mount d $pkg" -c "mount e $scratch/out" -c "c:" \
  -c 'D:\BIN\HIRESGEN.COM > E:\OUT.TXT' -c 'IF ERRORLEVEL 1 ECHO 1 > E:\RC.TXT' -c 'ECHO done > E:\DONE.TXT' \
  -c exit >"$scratch/dosbox.log" 2>&1) || { cat "$scratch/dosbox.log"; fail "DOSBox failed"; }
[ -f "$scratch/out/DONE.TXT" ] || { cat "$scratch/dosbox.log"; fail "DOSBox did not run the program"; }
# DOS makes the IF line's file whatever the outcome; only a failure writes 1 into it.
! grep -q 1 "$scratch/out/RC.TXT" 2>/dev/null || fail "BIN\\HIRESGEN.COM exited with ERRORLEVEL 1: $(cat "$scratch/out/OUT.TXT")"
cmp "$scratch/out/OUT.TXT" "$scratch/ref.out" || fail "BIN\\HIRESGEN.COM says something else than the POSIX program"
# DOS names the files it makes in capitals.
upper() { ls "$1" | tr a-z A-Z | sort | tr '\n' ' '; }
[ "$(upper "$scratch/env")" = "$(upper "$scratch/ref")" ] || fail "BIN\\HIRESGEN.COM made $(upper "$scratch/env")"
for f in $(ls "$scratch/ref"); do
  made=$(ls "$scratch/env" | grep -ix "$f")
  cmp "$scratch/env/$made" "$scratch/ref/$f" || fail "BIN\\HIRESGEN.COM made another $f"
done
