#!/bin/sh
# Configures the planted skips (tests/planted_skips) in a scratch directory
# and runs each test alone, as a test preset does: ctest writing its
# record, HIRESGEN_REQUIRE_ALL=1 in the environment. Each planted skip must
# fail the run and be named; each test that runs must pass; and without
# the switch the whole project passes, so it is the switch that fails them.
# Python is left free to write byte-code, so that only the tests' own -B
# keeps it from the scripts' directory.
#
#   planted_skips_test.sh CMAKE CTEST GENERATOR MAKE_PROGRAM CXX PYTHON EMULATED_DOS_TEST
set -u
cmake=$1 ctest=$2 generator=$3 make=$4 cxx=$5 python=$6 script=$7
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-planted.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if ! "$cmake" -S "$here" -B "$work/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make" -DCMAKE_CXX_COMPILER="$cxx" \
     -DHIRESGEN_PYTHON="$python" -DEMULATED_DOS_TEST="$script" >"$work/log" 2>&1 ||
   ! "$cmake" --build "$work/build" >>"$work/log" 2>&1; then
  cat "$work/log" >&2
  echo "the planted skips could not be built" >&2
  exit 1
fi

# judged NAME: ctest runs the one test NAME under the switch; its output is in $work/out.
judged() {
  (cd "$work/build" && env -u PYTHONDONTWRITEBYTECODE HIRESGEN_REQUIRE_ALL=1 \
     "$ctest" -R "^$1\$" --output-junit test-record.xml) >"$work/out" 2>&1
}

for name in Planted.Skips Planted.IsDisabled exit_77 emulated_dos.Planted_Skips; do
  if judged "$name"; then
    fail "$name passed under HIRESGEN_REQUIRE_ALL=1:"; cat "$work/out" >&2
  elif ! grep -q "these did not:" "$work/out" || ! grep -q "^ *$name (" "$work/out"; then
    fail "$name failed, but not as a test that did not run:"; cat "$work/out" >&2
  fi
done
for name in Planted.Runs emulated_dos.Planted2Runs; do
  judged "$name" && grep -q "all 1 tests ran" "$work/out" || { fail "$name did not run and pass:"; cat "$work/out" >&2; }
done

judged no_unicorn.Budget && { fail "a group without Unicorn passed under HIRESGEN_REQUIRE_ALL=1:"; cat "$work/out" >&2; }

(cd "$work/build" && env -u HIRESGEN_REQUIRE_ALL "$ctest" -R '^(Planted|exit_77|emulated_dos[.]Planted|no_unicorn[.]Budget$)') >"$work/out" 2>&1 ||
  { fail "without the switch, the planted skips fail:"; cat "$work/out" >&2; }

# A group that --list cannot see would never be registered: every group's run says so.
env -u PYTHONDONTWRITEBYTECODE "$python" -B "$work/build/hidden_group_test.py" Planted2Runs >"$work/out" 2>&1 &&
  fail "a group --list misses went unremarked"
grep -q "does not name PlantedHidden" "$work/out" || { fail "the unlisted group is not named:"; cat "$work/out" >&2; }

[ -z "$(find "$work/build" -name __pycache__)" ] || fail "Python wrote byte-code beside the scripts it ran"
[ $status = 0 ] && echo "each planted skip fails the run under HIRESGEN_REQUIRE_ALL=1"
exit $status
