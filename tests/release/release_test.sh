#!/bin/sh
# The whole release, as a user downloads it: SHA256SUMS names every artefact
# and each matches it; every file in every archive is dated the release
# time; the Linux program in the tarball is static; each package is built
# for its architecture, depends on a C library that architecture has, holds
# what the amd64 one holds and the kit's DOS program; lintian finds no error
# or warning; and every Linux program, run natively or under qemu-user,
# makes of the sample, and of the sample in capitals, what the built one makes.
#
#   release_test.sh RELEASE_DIR VERSION EPOCH BUILT_PROGRAM SAMPLE_DIR
# EPOCH is the release time in seconds, as the release was configured with.
set -eu
. "$(dirname "$0")/../need.sh"
release=$1
v=$2
epoch=$3
built=$4
sample=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "release: $*" >&2; exit 1; }
[ -f "$release/SHA256SUMS" ] || fail "no $release/SHA256SUMS (cmake --build --preset release)"
for tool in unzip zipinfo mdir dpkg-deb readelf ar; do
  command -v $tool >/dev/null || skip "$tool is not installed: the release is not checked"
done
export TZ=UTC0 LC_ALL=C
day=$(date -u -d "@$epoch" '+%Y-%m-%d')
when=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')

# architecture  ELF machine  program loader  qemu-user and its root
archs="amd64 armhf arm64 i386"
machine() { case $1 in amd64) echo "Advanced Micro Devices X86-64";; arm64) echo "AArch64";; armhf) echo "ARM";; i386) echo "Intel 80386";; esac; }
loader() { case $1 in amd64) echo /lib64/ld-linux-x86-64.so.2;; arm64) echo /lib/ld-linux-aarch64.so.1;;
                      armhf) echo /lib/ld-linux-armhf.so.3;; i386) echo /lib/ld-linux.so.2;; esac; }
emulator() { case $1 in amd64) ;; arm64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu";;
                        armhf) echo "qemu-arm -L /usr/arm-linux-gnueabihf";; i386) echo "qemu-i386 -L /usr/i686-linux-gnu";; esac; }

# The folder holds the artefacts and SHA256SUMS, and the sums hold.
expected="hiresgen-$v-dos.img hiresgen-$v-dos.zip hiresgen-$v-linux-x86_64.tar.gz"
for arch in $archs; do expected="$expected hiresgen_${v}_$arch.deb"; done
expected=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$(ls "$release" | grep -vx SHA256SUMS | tr '\n' ' ')" = "$expected" ] || fail "the folder holds $(ls "$release" | tr '\n' ' ')"
[ "$(awk '{ print $2 }' "$release/SHA256SUMS" | tr '\n' ' ')" = "$expected" ] || fail "SHA256SUMS does not name each artefact once"
(cd "$release" && sha256sum --strict -c SHA256SUMS) || fail "an artefact does not match SHA256SUMS"

# Every member of a tar listing (GNU tar -tv --full-time) is root's and dated the release time.
dated() {
  awk -v when="$when" -v what="$1" '$2 != "0/0" || $4 " " $5 != when { print what ": " $0; bad = 1 } END { exit bad }' \
    || fail "$1 holds a member not root's or not dated $when"
}

# The DOS kit: its two files, dated the release time (DOS times: 2 seconds).
mkdir "$scratch/kit"
(cd "$scratch/kit" && unzip -q "$release/hiresgen-$v-dos.zip")
for stamp in $(zipinfo -T "$release/hiresgen-$v-dos.zip" | awk '/^-/ { print $7 }'); do
  zipped=$(date -u -d "$(echo "$stamp" | sed -E 's/(....)(..)(..)\.(..)(..)(..)/\1-\2-\3 \4:\5:\6/')" +%s)
  [ $((zipped - epoch)) -ge -1 ] && [ $((zipped - epoch)) -le 1 ] || fail "the zip holds a file dated $stamp"
done
MTOOLS_SKIP_CHECK=1 mdir -i "$release/hiresgen-$v-dos.img" :: | awk -v day="$day" -v hm="$(date -u -d "@$epoch" +%-H:%M)" \
  '/^HIRESGEN/ && ($4 != day || $5 != hm) { print; bad = 1 } END { exit bad }' || fail "the image holds a file not dated $day"

# The static program.
static=hiresgen-$v-linux-x86_64
tar -tvzf "$release/$static.tar.gz" --full-time --numeric-owner >"$scratch/tar.list"
dated "$static.tar.gz" <"$scratch/tar.list"
[ "$(awk '{ print $1, $6 }' "$scratch/tar.list" | tr '\n' ' ')" = \
  "drwxr-xr-x $static/ -rw-r--r-- $static/LICENSE -rw-r--r-- $static/README.md -rwxr-xr-x $static/hiresgen -rw-r--r-- $static/hiresgen.1 " ] \
  || { cat "$scratch/tar.list"; fail "the tarball does not hold what it should"; }
tar -xzf "$release/$static.tar.gz" -C "$scratch"
program=$scratch/$static/hiresgen
readelf -lW "$program" | grep -q INTERP && fail "the static program names a program loader"
readelf -dW "$program" | grep -q NEEDED && fail "the static program needs a shared library"
readelf -SW "$program" | grep -q "\.symtab" && fail "the static program is not stripped"
readelf -hW "$program" | grep -q "Machine: *$(machine amd64)\$" || fail "the static program is not for x86-64"
cmp "$scratch/$static/hiresgen.1" "$(dirname "$built")/doc/hiresgen.1" || fail "the tarball's man page is not the built one"
programs="static:$program"

# The packages.
# The files every package holds, one a line.
package_files=$(cd "$(dirname "$0")" && pwd)/package_files.txt
for arch in $archs; do
  deb=$release/hiresgen_${v}_$arch.deb
  root=$scratch/$arch
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$arch: the package's Architecture is $(dpkg-deb -f "$deb" Architecture)"
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\./\(.*[^/]\)$|\1|p' | sort >"$scratch/listing"
  diff "$package_files" "$scratch/listing" || fail "$arch: the package does not hold what it should"
  dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --numeric-owner | dated "$arch data"
  dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time --numeric-owner | dated "$arch control"
  ar tv "$deb" | awk -v d="$(date -u -d "@$epoch" '+%b %-d %H:%M %Y')" \
    '$2 != "0/0" || $4 " " $5 " " $6 " " $7 != d { print; bad = 1 } END { exit bad }' \
    || fail "$arch: the package's own members are not root's or not dated $when"

  dpkg-deb -x "$deb" "$root"
  bin=$root/usr/bin/hiresgen
  readelf -hW "$bin" | grep -q "Machine: *$(machine "$arch")\$" || fail "$arch: the program is for $(readelf -hW "$bin" | grep Machine)"
  [ "$arch" != armhf ] || readelf -hW "$bin" | grep -q "hard-float ABI" || fail "armhf: the program is not built for the hard-float ABI"
  readelf -lW "$bin" | grep -qF "[Requesting program interpreter: $(loader "$arch")]" || fail "$arch: the program asks for another loader"
  [ "$(readelf -dW "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')" = "libc.so.6" ] || fail "$arch: the program needs more than libc.so.6"
  cmp "$root/usr/share/hiresgen/hiresgen.com" "$scratch/kit/HIRESGEN.COM" || fail "$arch: the package's DOS program is not the kit's"
  cmp "$root/usr/share/hiresgen/HIRESGEN.TXT" "$scratch/kit/HIRESGEN.TXT" || fail "$arch: the package's DOS manual is not the kit's"

  # The dependency names Debian's C library for that architecture, at no
  # older version than the newest symbol version the program asks for.
  depends=$(dpkg-deb -f "$deb" Depends)
  at_least=$(echo "$depends" | sed -n 's/^libc6 (>= \([0-9.]*\))$/\1/p')
  [ -n "$at_least" ] || fail "$arch: the package depends on '$depends', not on libc6 alone"
  newest=$(readelf --dyn-syms -W "$bin" | grep -o '@GLIBC_[0-9.]*' | sed 's/@GLIBC_//' | sort -uV | tail -n 1)
  dpkg --compare-versions "$at_least" ge "$newest" || fail "$arch: the package asks for libc6 $at_least, and the program for $newest"
  programs="$programs $arch:$bin"
done

# The same runs as the built program, in the sample as built and in capitals.
for who in built upper; do mkdir "$scratch/$who.in"; done
for f in EGAHIRES.DRV setup.exe egahires.grb egahires.lgo; do
  cp "$sample/$f" "$scratch/built.in/"
  cp "$sample/$f" "$scratch/upper.in/$(echo "$f" | tr a-z A-Z)"
done
for input in built upper; do
  cp -r "$scratch/$input.in" "$scratch/$input.ref"
  (cd "$scratch/$input.ref" && "$built" >../$input.ref.out 2>&1) || fail "the built program failed on the $input sample"
done

command -v lintian >/dev/null || skip "lintian is not installed: the packages are not linted, nor their programs run"
for arch in $archs; do
  lintian --fail-on error,warning "$release/hiresgen_${v}_$arch.deb" || fail "$arch: lintian finds errors or warnings"
done

for entry in $programs; do
  who=${entry%%:*}
  run=$(emulator "$who")
  [ -z "$run" ] || command -v ${run%% *} >/dev/null || skip "${run%% *} is not installed: the $who program is not run"
  for input in built upper; do
    cp -r "$scratch/$input.in" "$scratch/$who.$input"
    (cd "$scratch/$who.$input" && $run "${entry#*:}" >../$who.$input.out 2>&1) || { cat "$scratch/$who.$input.out"; fail "the $who program failed on the $input sample"; }
    cmp "$scratch/$who.$input.out" "$scratch/$input.ref.out" || fail "the $who program says something else on the $input sample"
    diff -r "$scratch/$who.$input" "$scratch/$input.ref" || fail "the $who program made other files from the $input sample"
  done
done
