# One switch, HIRESGEN_REQUIRE_ALL=1 in the environment, as CI sets it: every
# part must be built and every test must run. It is read where each thing
# happens (here when the tree is configured, by ctest when the tests run),
# never cached, so that it cannot outlive the run that set it.

# A part of the build or of the tests that needs a tool the machine lacks is
# left out with the reason; under the switch, the same reason fails the
# configure step instead.
function(hiresgen_missing)
  string(JOIN "" reason ${ARGV})  # the reason may come in pieces, as message takes it
  if("$ENV{HIRESGEN_REQUIRE_ALL}" STREQUAL "1")
    message(FATAL_ERROR "${reason} (HIRESGEN_REQUIRE_ALL=1: nothing may be left out)")
  endif()
  message(STATUS "${reason}")
endfunction()

# Under the switch, a run of ctest passes only if CTest's own record of it,
# the JUnit file that the test presets ask for, shows every test run: a
# test skipped by its exit code or its output, disabled, or not run for
# any reason fails the run, whatever framework the test is written in.
# The record is removed before the tests start, so that an old one cannot
# stand for a run that wrote none.
set(HIRESGEN_TEST_RECORD ${CMAKE_BINARY_DIR}/test-record.xml)
file(WRITE ${CMAKE_BINARY_DIR}/CTestCustom.cmake
"if(\"\$ENV{HIRESGEN_REQUIRE_ALL}\" STREQUAL \"1\")
  set(CTEST_CUSTOM_PRE_TEST [[\"${CMAKE_COMMAND}\" -E rm -f \"${HIRESGEN_TEST_RECORD}\"]])
  set(CTEST_CUSTOM_POST_TEST [[\"${CMAKE_COMMAND}\" \"-DRECORD=${HIRESGEN_TEST_RECORD}\" -P \"${CMAKE_CURRENT_LIST_DIR}/check_test_record.cmake\"]])
endif()
")
