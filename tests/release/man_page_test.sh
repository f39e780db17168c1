#!/bin/sh
# The man page: mandoc finds nothing to lint, and rendered, its literal
# lines and messages read exactly as typed, with no space added.
#
#   man_page_test.sh MAN_PAGE
set -eu
page=$1
. "$(dirname "$0")/../need.sh"
command -v mandoc >/dev/null || skip "mandoc is not installed: the man page is not checked"
lint=$(mandoc -Tlint -W all "$page" 2>&1 || true)
[ -z "$lint" ] || { echo "$lint" >&2; exit 1; }
rendered=$(MANWIDTH=80 mandoc -Tutf8 "$page" | col -bx)
if command -v man >/dev/null; then rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -bx); fi
lines=$(printf "%s\n" "$rendered" | sed 's/^ *//')
for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
  printf "%s\n" "$rendered" | grep -q "^$section\$" || { echo "no section $section" >&2; exit 1; }
done
for line in "hiresgen >hiresgen.log 2>&1" "d:\\hiresgen" \
            "cmp -l EGAHIRES.DRV VGAHIRES.DRV | awk '{ printf \"%04x\\n\", \$1 - 1 }'" \
            "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read." "hiresgen needs 64 KB of free memory." \
            "Could not write to standard output."; do
  printf "%s\n" "$lines" | grep -qxF "$line" || { echo "not rendered as written: $line" >&2; exit 1; }
done
printf "%s\n" "$rendered" | grep -q "1.0.0.*2026" || { echo "no version and date in the footer" >&2; exit 1; }
