#!/bin/sh
# full_relro.sh READELF PROGRAM: fails unless every relocation of the
# program is resolved at start (BIND_NOW) and then made read-only
# (GNU_RELRO), so that no pointer the loader wrote can be changed later.
set -e
flags=$("$1" -d "$2" | sed -n "s/.*(FLAGS_1) *\(Flags:\)\{0,1\}//p")
relro=$("$1" -lW "$2" | grep -c GNU_RELRO || true)
echo "flags: $flags; GNU_RELRO segments: $relro"
case " $flags " in
  *" NOW "*) [ "$relro" -ge 1 ] && exit 0 ;;
esac
echo "relocations are not all resolved at start and made read-only" >&2
exit 1
