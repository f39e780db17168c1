#!/bin/sh
# install_list_test.sh TREE: the README's full install line, its last one,
# names the packages of .ci/run's install list, no more and no fewer, so
# that a user who follows the README has what CI installs, and CI tries
# what the README promises; every package of its shorter install lines is
# in that list too.
set -eu
tree=$1
words() { tr -s ' \t' '\n\n' | sed -e '/^$/d' -e '/^-/d' | sort; }
ci=$(sed -n '/^packages=(/,/^)/p' "$tree/.ci/run" | sed -e 's/#.*//' -e 's/^packages=(//' -e 's/^)//' | words)
lines=$(grep 'apt-get install.* ninja-build' "$tree/README.md" || true)
line=$(printf '%s\n' "$lines" | tail -n 1)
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
printf '%s\n' "$lines" | sed '$d' | while IFS= read -r shorter; do
  for package in $(printf '%s\n' "${shorter##*apt-get install}" | words); do
    printf '%s\n' "$ci" | grep -qxF "$package" ||
      { echo "README.md's line '$shorter' names $package, which .ci/run does not install" >&2; exit 1; }
  done
done
echo "README.md and .ci/run name the same $(printf '%s\n' "$ci" | wc -l) packages"
