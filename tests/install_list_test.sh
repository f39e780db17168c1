#!/bin/sh
# install_list_test.sh TREE: the README's full install line, its last one,
# names the packages of .ci/run's install list, no more and no fewer, so
# that a user who follows the README has what CI installs, and CI tries
# what the README promises; every package of its shorter install lines is
# in that list too. The list brings no SSH server, not even as a dependency
# of what it names: the network mount of the tests needs only an SFTP
# server, which they start themselves over a pipe.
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
servers='openssh-server|dropbear|dropbear-bin|tinysshd|lsh-server|ssh'
named=$(printf '%s\n' "$ci" | grep -xE "$servers" || true)
[ -z "$named" ] || { echo "the install list names an SSH server: $named" >&2; exit 1; }
if command -v apt-cache >/dev/null 2>&1; then
  # Every package that installing the list could bring, each alternative of
  # a dependency counted, so that an SSH server none of them needs is absent.
  closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
              --no-replaces --no-enhances $ci 2>/dev/null | grep -v '^ ' | sort -u)
  [ -n "$closure" ] || { echo "apt-cache does not know the install list's packages (apt-get update)" >&2; exit 1; }
  brought=$(printf '%s\n' "$closure" | grep -xE "$servers" || true)
  [ -z "$brought" ] || { echo "installing the list would bring an SSH server: $brought" >&2; exit 1; }
fi
echo "README.md and .ci/run name the same $(printf '%s\n' "$ci" | wc -l) packages"
