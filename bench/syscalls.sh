#!/bin/bash
# The system calls of one run, counted by strace -f -c: build/hiresgen in a
# directory holding all five inputs (the sample and a copy of its driver as
# EGAHIRES.EXE), the same run again over its own outputs, and the floor, a
# program linked as hiresgen is that only opens, reads, writes and closes
# the seven files (bench/seven_files.cc). It fails when the first run,
# in a directory with no outputs yet, makes more than 125 calls, or the
# second, which exchanges each new output with the old one and proves the
# inputs before the old one goes, more than 200. Every output is made under
# a name of the program's own, its length checked, then renamed into place.
#
#   bench/syscalls.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v strace >/dev/null || { echo "$(basename "$0") needs strace (apt-get install strace)" >&2; exit 1; }
[ -x "$build/hiresgen" ] && [ -x "$build/sample-maker/make_sample" ] ||
  { echo "build the project first: $build/hiresgen or $build/sample-maker/make_sample is missing" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"${CXX:-c++}" -O2 -I "$here/.." -o "$scratch/seven_files" "$here/seven_files.cc" -Wl,--as-needed -Wl,-z,relro,-z,now
# A fresh sample from the build's generator: the inputs alone, whatever a
# run in build/sample has left there.
for dir in run floor; do
  "$build/sample-maker/make_sample" "$scratch/$dir"
  cp "$scratch/$dir/EGAHIRES.DRV" "$scratch/$dir/EGAHIRES.EXE"
done

# Prints the calls one command makes in a directory, and keeps the table.
# Neither stream is a file, as at a terminal: a stream that is a file costs
# a look at each input, to tell whether the report would go into one.
calls() {
  (cd "$scratch/$1" && strace -f -c -S calls -o "$scratch/$2.txt" "$3" >/dev/null 2>&1)
  awk '$NF == "total" {print $4}' "$scratch/$2.txt"
}
first=$(calls run first "$build/hiresgen")
again=$(calls run again "$build/hiresgen")
floor=$(calls floor floor "$scratch/seven_files")

echo "hiresgen, one run over all five inputs:"
sed 's/^/  /' "$scratch/first.txt"
echo
printf 'system calls: hiresgen %s   again over its outputs %s   seven-file floor %s   (targets 125 and 200 or fewer)\n' \
  "$first" "$again" "$floor"
budget=125
again_budget=200
[ "$first" -le "$budget" ] || { echo "over budget: $first system calls in a fresh directory, at most $budget" >&2; exit 1; }
[ "$again" -le "$again_budget" ] || { echo "over budget: $again system calls over its own outputs, at most $again_budget" >&2; exit 1; }
