#!/bin/sh
# position_independent.sh READELF PROGRAM: fails unless the program is a
# position-independent executable, which the loader may place anywhere.
set -e
type=$("$1" -h "$2" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')
flags=$("$1" -d "$2" | sed -n "s/.*(FLAGS_1) *\(Flags:\)\{0,1\}//p")
echo "type: $type; flags: $flags"
case " $flags " in
  *" PIE "*) [ "$type" = DYN ] && exit 0 ;;
esac
echo "not a position-independent executable" >&2
exit 1
