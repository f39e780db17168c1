#!/bin/sh
# links_only_libc.sh READELF PROGRAM: fails when the program needs any shared
# library beyond the C library. The program's dynamic section says so for
# every target, read by readelf without loading the program.
set -e
needed=$("$1" -d "$2" | sed -n 's/.*(NEEDED).*\[\([^]]*\)\].*/\1/p')
echo "needs:" $needed
if [ "$needed" != libc.so.6 ]; then
  echo "needs more than the C library, or not it:" $needed >&2
  exit 1
fi
