#!/bin/sh
# build/sample holds a complete run's inputs, and at most what a run makes
# of them: nothing of the build's, for users copy it whole. The program
# judges, so that no list of names is kept here: a run on a copy succeeds,
# and each file of the sample is one the run needs (without it the run
# fails) or one that it makes again.
#
#   sample_dir_test.sh SAMPLE_DIR PROGRAM...   (the program after its emulator, if any)
set -eu
sample=$(cd "$1" && pwd)
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "sample: $*" >&2; exit 1; }
run_in() { dir=$1; shift; (cd "$dir" && "$@") >/dev/null 2>&1; }

cp -R "$sample" "$scratch/whole"
run_in "$scratch/whole" "$@" || fail "the program fails on a copy of $sample"
n=0
for path in "$sample"/* "$sample"/.[!.]*; do
  [ -e "$path" ] || continue
  name=$(basename "$path")
  n=$((n + 1))
  copy=$scratch/without$n
  cp -R "$sample" "$copy"
  rm -rf "${copy:?}/$name"
  if run_in "$copy" "$@" && ! ls -A "$copy" | grep -qixF "$name"; then
    fail "$sample holds $name, which a run neither needs nor makes"
  fi
done
