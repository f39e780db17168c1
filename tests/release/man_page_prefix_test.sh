#!/bin/sh
# The installed man page names the directory where the DOS program and its
# manual were installed, under the prefix of that install, and no other;
# the install's manifest, which the README's removal line reads, names
# every file it made.
#
#   man_page_prefix_test.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "man page prefix: $*" >&2; exit 1; }

n=0
for prefix in /opt/x /usr; do
  n=$((n + 1))
  root=$scratch/root$n
  DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install --prefix $prefix failed"; }
  page=$(find "$root" -name hiresgen.1.gz)
  [ -n "$page" ] || fail "no man page was installed under $prefix"
  # Where the manual went, else where it would go in a build without the DOS program.
  manual=$(find "$root" -name HIRESGEN.TXT)
  dir=${manual:+$(dirname "${manual#"$root"}")}
  dir=${dir:-$prefix/share/hiresgen}
  # Every absolute path in the page, less a file name of the kit's; the
  # DOS switch /? names no file.
  named=$(gzip -dc "$page" | sed 's/\\%//g' | grep -oE '(^| )/[[:alnum:]_.][^ ]*' | sed 's/^ //; s#/HIRESGEN\.COM$##; s#/HIRESGEN\.TXT$##' | sort -u)
  [ -n "$named" ] || fail "the page installed under $prefix names no directory"
  [ "$named" = "$dir" ] || fail "the page installed under $prefix names $(echo $named), not $dir"
  # The manifest names the files without DESTDIR.
  sed "s|^|$root|" "$build/install_manifest.txt" | xargs -d '\n' rm -f --
  left=$(find "$root" ! -type d)
  [ -z "$left" ] || fail "the manifest's removal under $prefix leaves $left"
done
