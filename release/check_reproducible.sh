#!/bin/sh
# Makes the release twice, from two clones of this repository's HEAD at
# paths of different lengths, GAP seconds apart (a minute by default, so
# that any time read from the clock differs), under another umask, locale
# and time zone (UTC and UTC+14: a local time lands on another day), the
# second, when this runs as root, as the unprivileged user nobody, so that an
# owner's id that an archive keeps shows; then compares the two release
# folders byte for byte. The release's own checks are the release
# workflow's test step, not run here.
#
#   release/check_reproducible.sh [GAP_SECONDS]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
gap=${1:-61}
work=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # the unprivileged build must reach its clone
head=$(git -C "$repo" rev-parse HEAD)
git -C "$repo" diff --quiet HEAD || echo "Uncommitted changes are not in the clones: $head is built."

# build DIR UMASK TZ LC_ALL USER COMMAND...: USER is "-" for this one.
build() {
  dir=$1 mask=$2 zone=$3 locale=$4 user=$5
  shift 5
  git clone -q "$repo" "$dir"
  git -C "$dir" checkout -q --detach "$head"
  as=""
  if [ "$user" != - ]; then
    mkdir "$dir.home"
    chown -R "$user:$(id -gn "$user")" "$dir" "$dir.home"
    as="setpriv --reuid=$user --regid=$(id -g "$user") --clear-groups env HOME=$dir.home"
  fi
  start=$(date +%s)
  if ! (cd "$dir" && umask "$mask" && TZ=$zone LC_ALL=$locale $as "$@") >"$dir.log" 2>&1; then
    tail -n 40 "$dir.log"
    echo "The release failed in $dir (umask $mask, TZ=$zone, LC_ALL=$locale, user ${user#-})." >&2
    exit 1
  fi
  echo "$dir: umask $mask, TZ=$zone, LC_ALL=$locale, user $(if [ "$user" = - ]; then id -un; else echo "$user"; fi): $(($(date +%s) - start)) s"
}

second_user=-
if [ "$(id -u)" = 0 ]; then
  second_user=nobody
else
  echo "Not root: both releases are built as $(id -un), so an owner's id in an archive does not show."
fi

first=$work/a
second=$work/another/path/to/b
release='cmake --preset release && cmake --build --preset release'
build "$first" 022 UTC C.UTF-8 - sh -c "$release"
sleep "$gap"
build "$second" 077 Pacific/Kiritimati C "$second_user" sh -c "$release"

cat "$first/build-release/release/SHA256SUMS"
if ! diff -r "$first/build-release/release" "$second/build-release/release"; then
  diff "$first/build-release/release/SHA256SUMS" "$second/build-release/release/SHA256SUMS" || true
  echo "The two releases differ (diffoscope shows where)." >&2
  exit 1
fi
echo "The two releases are the same, byte for byte."
