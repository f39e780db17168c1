# Sourced by the release tests. shipped_readme README VERSION: the README
# that a package or the tarball carries links only to files shipped beside
# it, and names the release's files by their version.
shipped_readme() {
  [ -f "$1" ] || { echo "no shipped README $1" >&2; return 1; }
  for target in $(grep -o '\]([^)]*)' "$1" | sed 's/^](//; s/)$//; s/#.*//'); do
    [ -e "$(dirname "$1")/$target" ] || { echo "$1 links to $target, which is not shipped" >&2; return 1; }
  done
  ! grep -n 'VERSION' "$1" >&2 || { echo "$1 holds VERSION, not $2" >&2; return 1; }
  grep -q "hiresgen_$2_amd64\.deb" "$1" || { echo "$1 names no hiresgen_$2_amd64.deb" >&2; return 1; }
}
