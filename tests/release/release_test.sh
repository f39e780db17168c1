#!/bin/sh
# The whole release, as a user downloads it: SHA256SUMS names every artefact
# and each matches it; every file in every archive is dated the release
# time; the tarball is a prefix tree of the package's files whose man page
# names only files in it, and its Linux program is static, and the README's
# lines install it under ~/.local and remove it again; each package is
# built for its architecture, depends on a C library that architecture has,
# holds what the amd64 one holds and the kit's DOS program; the README they
# carry links only to what they ship; lintian finds no error or warning; and
# every Linux program, run natively or under qemu-user, makes of the sample,
# and of the sample in capitals, what the built one makes.
#
#   release_test.sh RELEASE_DIR VERSION EPOCH BUILT_PROGRAM SAMPLE_DIR "ARCH..."
# EPOCH is the release time in seconds, as the release was configured with;
# ARCH... the Debian architectures of the packages.
set -eu
. "$(dirname "$0")/../need.sh"
. "$(dirname "$0")/shipped_readme.sh"
release=$1
v=$2
epoch=$3
built=$4
sample=$5
archs=$6
build=$(cd "$(dirname "$built")" && pwd)
scratch=$(mktemp -d "$build/release-test.XXXXXX")
# lintian leaves a directory of its own in TMPDIR, and cannot work in one
# whose path is not ASCII, as a build tree's may be: it gets a private
# one, removed with the scratch.
lintian_tmp=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-lintian.XXXXXX")
trap 'rm -rf "$scratch" "$lintian_tmp"' EXIT
export TMPDIR="$scratch"  # what else the tools leave goes with the scratch
fail() { echo "release: $*" >&2; exit 1; }
[ -f "$release/SHA256SUMS" ] || fail "no $release/SHA256SUMS (cmake --build --preset release)"
for tool in unzip zipinfo mdir dpkg-deb readelf ar; do
  command -v $tool >/dev/null || skip "$tool is not installed: the release is not checked"
done
export TZ=UTC0 LC_ALL=C.UTF-8  # the archive tools, as in the other release tests
day=$(date -u -d "@$epoch" '+%Y-%m-%d')
when=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')

# architecture  ELF machine  program loader  qemu-user and its root
machine() { case $1 in amd64) echo "Advanced Micro Devices X86-64";; arm64) echo "AArch64";; armhf) echo "ARM";; i386) echo "Intel 80386";;
                       *) fail "no ELF machine is known for the architecture $1";; esac; }
loader() { case $1 in amd64) echo /lib64/ld-linux-x86-64.so.2;; arm64) echo /lib/ld-linux-aarch64.so.1;;
                      armhf) echo /lib/ld-linux-armhf.so.3;; i386) echo /lib/ld-linux.so.2;;
                      *) fail "no program loader is known for the architecture $1";; esac; }
emulator() { case $1 in amd64|static) ;; arm64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu";;
                        armhf) echo "qemu-arm -L /usr/arm-linux-gnueabihf";; i386) echo "qemu-i386 -L /usr/i686-linux-gnu";;
                        *) fail "no emulator is known for the architecture $1";; esac; }
for arch in $archs; do machine "$arch" >/dev/null; loader "$arch" >/dev/null; emulator "$arch" >/dev/null; done

# The README's table names the packages of these architectures, and no other.
readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
listed=$(grep '^| `hiresgen_VERSION_' "$readme" | grep -oE '_[a-z0-9]+(\.deb)?`' | sed 's/^_//; s/\.deb//; s/`$//' | sort | tr '\n' ' ')
[ "$listed" = "$(echo $archs | tr ' ' '\n' | sort | tr '\n' ' ')" ] || fail "the README lists the packages of $listed, the release makes $archs"

# The folder holds the artefacts and SHA256SUMS, and the sums hold.
expected="hiresgen-$v-dos.img hiresgen-$v-dos.zip hiresgen-$v-freedos.zip hiresgen-$v-linux-x86_64.tar.gz hiresgen-$v-web.html"
for arch in $archs; do expected="$expected hiresgen_${v}_$arch.deb"; done
expected=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$(ls "$release" | grep -vx SHA256SUMS | tr '\n' ' ')" = "$expected" ] || fail "the folder holds $(ls "$release" | tr '\n' ' ')"
[ "$(awk '{ print $2 }' "$release/SHA256SUMS" | tr '\n' ' ')" = "$expected" ] || fail "SHA256SUMS does not name each artefact once"
(cd "$release" && sha256sum --strict -c SHA256SUMS) || fail "an artefact does not match SHA256SUMS"

# The web page is the build's, names its version, and forbids every request.
grep -q "<title>hiresgen $v</title>" "$release/hiresgen-$v-web.html" || fail "the web page does not name version $v"
grep -q "content=\"default-src 'none';" "$release/hiresgen-$v-web.html" || fail "the web page's policy does not forbid requests"

# Every member of a tar listing (GNU tar -tv --full-time) is root's and dated the release time.
dated() {
  awk -v when="$when" -v what="$1" '$2 != "0/0" || $4 " " $5 != when { print what ": " $0; bad = 1 } END { exit bad }' \
    || fail "$1 holds a member not root's or not dated $when"
}

# The DOS kit: its two files, dated the release time (DOS times: 2 seconds).
mkdir "$scratch/kit"
(cd "$scratch/kit" && unzip -q "$release/hiresgen-$v-dos.zip")
for zip in dos freedos; do
  for stamp in $(zipinfo -T "$release/hiresgen-$v-$zip.zip" | awk '/^[-d]/ { print $7 }'); do
    zipped=$(date -u -d "$(echo "$stamp" | sed -E 's/(....)(..)(..)\.(..)(..)(..)/\1-\2-\3 \4:\5:\6/')" +%s)
    [ $((zipped - epoch)) -ge -1 ] && [ $((zipped - epoch)) -le 1 ] || fail "the $zip zip holds a file dated $stamp"
  done
done
MTOOLS_SKIP_CHECK=1 mdir -i "$release/hiresgen-$v-dos.img" :: | awk -v day="$day" -v hm="$(date -u -d "@$epoch" +%-H:%M)" \
  '/^HIRESGEN/ && ($4 != day || $5 != hm) { print; bad = 1 } END { exit bad }' || fail "the image holds a file not dated $day"

# The static program, in a tree of the files every package holds, under
# bin/ and share/ in place of usr/.
package_files=$(cd "$(dirname "$0")" && pwd)/package_files.txt
static=hiresgen-$v-linux-x86_64
tar -tvzf "$release/$static.tar.gz" --full-time --numeric-owner >"$scratch/tar.list"
dated "$static.tar.gz" <"$scratch/tar.list"
awk '{ print $1, $6 }' "$scratch/tar.list" | sed -n "s|^-[-rwx]* $static/||p" | sort >"$scratch/tar.files"
sed 's|^usr/||' "$package_files" | sort | diff - "$scratch/tar.files" || fail "the tarball does not hold the package's files"
awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--)$/ && $6 != "'"$static/bin/hiresgen"'" || $6 == "'"$static/bin/hiresgen"'" && $1 != "-rwxr-xr-x" { print; bad = 1 } END { exit bad }' \
  "$scratch/tar.list" || fail "the tarball's modes are not 755 for directories and the program, 644 for the rest"
tar -xzf "$release/$static.tar.gz" -C "$scratch"
tree=$scratch/$static
program=$tree/bin/hiresgen
shipped_readme "$tree/share/doc/hiresgen/README.md" "$v" || fail "the tarball's README is not the users'"
# Its man page names its files under PREFIX, the tree's top, and each is there.
page=$(gzip -dc "$tree/share/man/man1/hiresgen.1.gz" | sed 's/\\%//g')
named=$(printf '%s\n' "$page" | grep -oE '(^| )/[[:alnum:]_.][^ ]*' || true)  # /?, a DOS switch, is no path
[ -z "$named" ] || fail "the tarball's man page names absolute paths: $named"
for path in $(printf '%s\n' "$page" | grep -oE 'PREFIX/[^ ]+' | sort -u); do
  [ -e "$tree/${path#PREFIX/}" ] || fail "the tarball's man page names $path, which the tree lacks"
done
printf '%s\n' "$page" | grep -q 'PREFIX/share/hiresgen/HIRESGEN.COM' || fail "the tarball's man page does not name the DOS program"
readelf -lW "$program" | grep -q INTERP && fail "the static program names a program loader"
readelf -dW "$program" | grep -q NEEDED && fail "the static program needs a shared library"
readelf -SW "$program" | grep -q "\.symtab" && fail "the static program is not stripped"
readelf -hW "$program" | grep -q "Machine: *$(machine amd64)\$" || fail "the static program is not for x86-64"
cmp "$tree/share/hiresgen/HIRESGEN.COM" "$scratch/kit/HIRESGEN.COM" || fail "the tarball's DOS program is not the kit's"
programs="static:${program#"$scratch/"}"  # under the scratch, whose path may hold a space

# The README's lines that unpack the tarball under ~/.local and remove it
# again leave nothing of it there: the folders the unpack made go, a
# user's folder that was there stays with its file.
home=$scratch/home
mkdir -p "$home/.local/share/applications"
: >"$home/.local/share/applications/mimeapps.list"
before=$(cd "$home" && find .local | sort)
for start in "mkdir -p ~/.local && tar xzf" "tar tzf"; do
  line=$(grep -m 1 -F "$start hiresgen-*-linux-x86_64.tar.gz" "$readme") || fail "the README has no line '$start' for the tarball"
  (cd "$release" && HOME=$home sh -c "$line") || fail "the README's line failed: $line"
  [ "$start" = "tar tzf" ] || [ -x "$home/.local/bin/hiresgen" ] || fail "the README's line installs no program: $line"
done
left=$(find "$home/.local" -path "$home/.local/share/applications" -prune -o \( -type f -o -name hiresgen \) -print)
[ -z "$left" ] || fail "the README's removal line leaves $left"
after=$(cd "$home" && find .local | sort)
[ "$after" = "$before" ] || fail "the README's removal line leaves ~/.local as $after, not as it was: $before"

# The packages.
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
  cmp "$root/usr/share/hiresgen/HIRESGEN.COM" "$scratch/kit/HIRESGEN.COM" || fail "$arch: the package's DOS program is not the kit's"
  cmp "$root/usr/share/hiresgen/HIRESGEN.TXT" "$scratch/kit/HIRESGEN.TXT" || fail "$arch: the package's DOS manual is not the kit's"
  shipped_readme "$root/usr/share/doc/hiresgen/README.md" "$v" || fail "$arch: the package's README is not the users'"

  # The dependency names Debian's C library for that architecture, at no
  # older version than the newest symbol version the program asks for.
  depends=$(dpkg-deb -f "$deb" Depends)
  at_least=$(echo "$depends" | sed -n 's/^libc6 (>= \([0-9.]*\))$/\1/p')
  [ -n "$at_least" ] || fail "$arch: the package depends on '$depends', not on libc6 alone"
  newest=$(readelf --dyn-syms -W "$bin" | grep -o '@GLIBC_[0-9.]*' | sed 's/@GLIBC_//' | sort -uV | tail -n 1)
  dpkg --compare-versions "$at_least" ge "$newest" || fail "$arch: the package asks for libc6 $at_least, and the program for $newest"
  programs="$programs $arch:${bin#"$scratch/"}"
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
  TMPDIR=$lintian_tmp lintian --fail-on error,warning "$release/hiresgen_${v}_$arch.deb" || fail "$arch: lintian finds errors or warnings"
done

for entry in $programs; do
  who=${entry%%:*}
  run=$(emulator "$who")
  [ -z "$run" ] || command -v ${run%% *} >/dev/null || skip "${run%% *} is not installed: the $who program is not run"
  for input in built upper; do
    cp -r "$scratch/$input.in" "$scratch/$who.$input"
    (cd "$scratch/$who.$input" && $run "$scratch/${entry#*:}" >../$who.$input.out 2>&1) || { cat "$scratch/$who.$input.out"; fail "the $who program failed on the $input sample"; }
    cmp "$scratch/$who.$input.out" "$scratch/$input.ref.out" || fail "the $who program says something else on the $input sample"
    diff -r "$scratch/$who.$input" "$scratch/$input.ref" || fail "the $who program made other files from the $input sample"
  done
done
