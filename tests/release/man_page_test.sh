#!/bin/sh
# The man page: mandoc finds nothing to lint, and rendered, its literal
# lines and messages read exactly as typed, with no space added; its footer
# holds the version and the release date.
#
#   man_page_test.sh MAN_PAGE VERSION DATE
set -eu
. "$(dirname "$0")/../need.sh"
page=$1
version=$2
date=$3
command -v mandoc >/dev/null || skip "mandoc is not installed: the man page is not checked"
lint=$(mandoc -Tlint -W all "$page" 2>&1 || true)
[ -z "$lint" ] || { echo "$lint" >&2; exit 1; }
# Each renderer in turn: mandoc, then man as users read the page. printf,
# not echo: dash's echo would turn the page's "\n" into a line break.
rendered_as_written() {  # rendered_as_written RENDERER RENDERED
  rendered=$2
  lines=$(printf "%s\n" "$rendered" | sed 's/^ *//')
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
    printf "%s\n" "$rendered" | grep -q "^$section\$" || { echo "$1: no section $section" >&2; exit 1; }
  done
  for line in "hiresgen >hiresgen.log 2>&1" "d:\\hiresgen" \
              "cmp -l EGAHIRES.DRV VGAHIRES.DRV | awk '{ printf \"%04x\\n\", \$1 - 1 }'" \
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read." "hiresgen needs 64 KB of free memory." \
              "Could not write to standard output."; do
    printf "%s\n" "$lines" | grep -qxF "$line" || { echo "$1: not rendered as written: $line" >&2; exit 1; }
  done
  pattern=$(printf "%s" "$version" | sed 's/\./\\./g')
  footer=$(printf "%s\n" "$rendered" | grep -v '^$' | tail -n 1)
  printf "%s\n" "$footer" | grep -Eq "^hiresgen $pattern +$date +HIRESGEN\(1\)\$" ||
    { echo "$1: the footer is '$footer', not version $version and date $date" >&2; exit 1; }
}
rendered_as_written mandoc "$(MANWIDTH=80 mandoc -Tutf8 "$page" | col -bx)"
command -v man >/dev/null || skip "man is not installed: the page is not checked as man renders it"
rendered_as_written man "$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -bx)"
