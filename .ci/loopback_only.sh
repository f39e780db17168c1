#!/bin/bash
# loopback_only.sh COMMAND...: runs the command, and fails if, while it ran,
# a TCP or UDP socket was bound to an address other than the loopback one
# (127.0.0.0/8, ::1) that was not bound before it started. The sockets are
# read from ss every 100 ms, with the program that holds each, so a test
# that serves a page, a browser's driver or a mount's server that listened
# on every address would be named.
set -uo pipefail
listeners() {
  ss -Hltunp 2>/dev/null | awk '{ print $1, $5, $7 }' |
    grep -vE '^[a-z]+ (127\.[0-9.]+|\[::1\]|\[::ffff:127\.[0-9.]+\]|::1|::ffff:127\.[0-9.]+)(%[a-z0-9]+)?:[0-9*]+ ' |
    sed -E 's/pid=[0-9]+,fd=[0-9]+//g' | sort -u
}
command -v ss >/dev/null || { echo "loopback_only.sh: ss is not installed (apt-get install iproute2)" >&2; exit 1; }
found=$(mktemp)
trap 'rm -f "$found"' EXIT
listeners >"$found.before"
( while :; do listeners; sleep 0.1; done ) >>"$found" &
sampler=$!
"$@"
status=$?
kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null
new=$(sort -u "$found" | comm -13 "$found.before" -)
rm -f "$found.before"
if [ -n "$new" ]; then
  echo "These sockets were bound to an address other than the loopback one while the tests ran:" >&2
  printf '%s\n' "$new" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
