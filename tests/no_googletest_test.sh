#!/bin/sh
# no_googletest_test.sh CMAKE CTEST TREE GENERATOR: the tree configured
# where GoogleTest cannot be found, as after the README's minimal install;
# ctest in it, as a test preset runs it, fails with one line that names
# the package to install, before any test and not as "No tests were found";
# under HIRESGEN_REQUIRE_ALL=1 the configure step fails instead.
set -eu
cmake=$1 ctest=$2 tree=$3 generator=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-no-googletest.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "no GoogleTest: $*" >&2; exit 1; }
env -u HIRESGEN_REQUIRE_ALL "$cmake" -S "$tree" -B "$scratch/build" -G "$generator" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DHIRESGEN_DOS=OFF -DHIRESGEN_WEB=OFF -DHIRESGEN_BENCHMARKS=OFF >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; fail "the configure step failed"; }
status=0
env -u HIRESGEN_REQUIRE_ALL "$ctest" --test-dir "$scratch/build" --no-tests=error >"$scratch/ctest.log" 2>&1 || status=$?
cat "$scratch/ctest.log"
[ "$status" -ne 0 ] || fail "ctest passed with no test built"
grep -qx 'GoogleTest not found: the tests are not built (apt-get install libgtest-dev)' "$scratch/ctest.log" ||
  fail "ctest did not say what to install"
! grep -q 'No tests were found' "$scratch/ctest.log" || fail "ctest got as far as finding no test"
# Under HIRESGEN_REQUIRE_ALL=1, as CI runs, what is missing fails the
# configure step instead.
if HIRESGEN_REQUIRE_ALL=1 "$cmake" -S "$tree" -B "$scratch/required" -G "$generator" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DHIRESGEN_DOS=OFF -DHIRESGEN_WEB=OFF -DHIRESGEN_BENCHMARKS=OFF \
  >"$scratch/required.log" 2>&1; then
  fail "the configure step passed under HIRESGEN_REQUIRE_ALL=1"
fi
grep -q 'nothing may be left out' "$scratch/required.log" || { cat "$scratch/required.log"; fail "the configure step failed for another reason"; }
