#!/bin/sh
# install_list_test.sh TREE: the README's install line names the packages of
# .ci/run's install list, no more and no fewer, so that a user who follows
# the README has what CI installs, and CI tries what the README promises.
set -eu
tree=$1
words() { tr -s ' \t' '\n\n' | sed -e '/^$/d' -e '/^-/d' | sort; }
ci=$(sed -n '/^packages=(/,/^)/p' "$tree/.ci/run" | sed -e 's/#.*//' -e 's/^packages=(//' -e 's/^)//' | words)
line=$(grep -m 1 'apt-get install.* ninja-build' "$tree/README.md" || true)
readme=$(printf '%s\n' "${line##*apt-get install}" | words)
[ -n "$ci" ] || { echo "no install list in .ci/run" >&2; exit 1; }
[ -n "$readme" ] || { echo "no install line in README.md" >&2; exit 1; }
if [ "$ci" != "$readme" ]; then
  echo "README.md's install line and .ci/run's list differ (< .ci/run, > README.md):" >&2
  list=$(mktemp)
  printf '%s\n' "$ci" >"$list"
  printf '%s\n' "$readme" | diff "$list" - >&2 || true
  rm -f "$list"
  exit 1
fi
echo "README.md and .ci/run name the same $(printf '%s\n' "$ci" | wc -l) packages"
