#!/bin/sh
# Runs the tests that drive browsers, emulators and DOSBox ROUNDS times
# over (10 by default), as many at a time as the machine has cores, and
# prints every failure: the round, the test, and the end of its output.
# A test that fails in any round is flaky or wrong; exits 1 if one did.
#
#   bench/stress_tests.sh [BUILD_DIR] [ROUNDS]
set -u
build=${1:-build}
rounds=${2:-10}
pattern='^(web_|emulated_dos\.|emulator_runner$|(Cases/)?Emulator[A-Za-z]*Test\.|(Cases/)?Dos(Agrees|Link|Host)?Test\.)'
jobs=$(nproc)
logs=$(mktemp -d "${TMPDIR:-/tmp}/hiresgen-stress.XXXXXX")
count=$(ctest --test-dir "$build" -N -R "$pattern" | sed -n 's/^Total Tests: //p')
[ "${count:-0}" -gt 0 ] || { echo "no browser, emulator or DOSBox test in $build" >&2; exit 1; }
echo "$count tests, $rounds rounds, $jobs at a time; logs in $logs"
round=1
while [ "$round" -le "$rounds" ]; do
  log=$logs/round-$round.log
  ctest --test-dir "$build" -R "$pattern" -j"$jobs" --output-on-failure >"$log" 2>&1
  failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|Not Run\|Exception\|SEGFAULT\|Child aborted\|[A-Za-z ]*\))$/\1 (\2)/p' "$log")
  if [ -z "$failed" ]; then
    echo "round $round: every test passed"
  else
    printf '%s\n' "$failed" | while IFS= read -r test; do
      echo "round $round: FAILED $test"
      name=${test% (*}
      # The failed test's own output, as --output-on-failure printed it.
      awk -v name="$name" '
        index($0, " Test ") && index($0, ": " name " ") { on = 1; next }
        on && (/^ *[0-9]+\/[0-9]+ Test / || /^ +Start +[0-9]+: /) { on = 0 }
        on { print "    " $0 }' "$log" | tail -n 40
    done
  fi
  round=$((round + 1))
done
total=$(cat "$logs"/round-*.log | grep -c '^[[:space:]]*[0-9]* - ' || true)
echo "$total failures in $rounds rounds of $count tests"
[ "$total" -eq 0 ]
