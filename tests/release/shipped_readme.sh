# Sourced by the release tests. shipped_readme README VERSION: the README
# that a package or the tarball carries links only to files shipped beside
# it, sends its reader to see only such files (the licence's among them),
# names the release's files by their version, speaks neither of the
# sources nor of the developers' document, which its readers do not have,
# and keeps every other section of the source tree's README.
shipped_readme() {
  [ -f "$1" ] || { echo "no shipped README $1" >&2; return 1; }
  for target in $(grep -o '\]([^)]*)' "$1" | sed 's/^](//; s/)$//; s/#.*//'); do
    [ -e "$(dirname "$1")/$target" ] || { echo "$1 links to $target, which is not shipped" >&2; return 1; }
  done
  for seen in $(grep -o 'see `[^`]*`' "$1" | sed 's/^see `//; s/`$//'); do
    [ -e "$(dirname "$1")/$seen" ] || { echo "$1 says to see $seen, which is not shipped" >&2; return 1; }
  done
  ! grep -n 'VERSION' "$1" >&2 || { echo "$1 holds VERSION, not $2" >&2; return 1; }
  grep -q "hiresgen_$2_amd64\.deb" "$1" || { echo "$1 names no hiresgen_$2_amd64.deb" >&2; return 1; }
  ! grep -n -e 'From source' -e 'source tree' -e 'DEVELOPING' "$1" >&2 ||
    { echo "$1 speaks of the sources, which its readers do not have" >&2; return 1; }
  source_readme=$(cd "$(dirname "$0")/../.." && pwd)/README.md
  [ "$(grep '^## ' "$source_readme")" = "$(grep '^## ' "$1")" ] ||
    { echo "$1 does not keep the sections of $source_readme" >&2; return 1; }
}
