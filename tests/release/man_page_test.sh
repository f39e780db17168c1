#!/bin/sh
# The man page: mandoc finds nothing to lint, and rendered, its literal
# lines and messages read exactly as typed, with no space added.
#
#   man_page_test.sh MAN_PAGE
set -eu
page=$1
command -v mandoc >/dev/null || { echo "mandoc is not installed: the man page is not checked"; exit 77; }
lint=$(mandoc -Tlint -W all "$page" 2>&1 || true)
[ -z "$lint" ] || { echo "$lint" >&2; exit 1; }
rendered=$(MANWIDTH=80 mandoc -Tutf8 "$page" | col -bx)
if command -v man >/dev/null; then rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -bx); fi
lines=$(echo "$rendered" | sed 's/^ *//')
for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
  echo "$rendered" | grep -q "^$section\$" || { echo "no section $section" >&2; exit 1; }
done
for line in "hiresgen >hiresgen.log 2>&1" "cmp -l EGAHIRES.DRV VGAHIRES.DRV" "d:\\hiresgen" \
            "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read." "hiresgen needs 64 KB of free memory." \
            "Could not write to standard output."; do
  echo "$lines" | grep -qxF "$line" || { echo "not rendered as written: $line" >&2; exit 1; }
done
echo "$rendered" | grep -q "1.0.0.*2026" || { echo "no version and date in the footer" >&2; exit 1; }
