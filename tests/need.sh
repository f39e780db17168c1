# Sourced by the shell tests. skip REASON ends a test that lacks a tool:
# exit 77, which CTest reports as skipped, or, where HIRESGEN_REQUIRE_ALL=1
# asks that every test run, as CI does, a failure with the same reason.
skip() {
  if [ "${HIRESGEN_REQUIRE_ALL:-}" = 1 ]; then
    echo "$1 (HIRESGEN_REQUIRE_ALL=1: a test that would skip fails)" >&2
    exit 1
  fi
  echo "$1"
  exit 77
}
