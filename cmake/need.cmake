# A part of the build or of the tests that needs a tool the machine lacks is
# left out with the reason. Where the environment has HIRESGEN_REQUIRE_ALL=1,
# as CI does, every part must be built and every test run, so the same reason
# fails the configure step instead. The environment is read, not a cached
# option, so that the tests' own skips and the build obey the one switch.
function(hiresgen_missing)
  string(JOIN "" reason ${ARGV})  # the reason may come in pieces, as message takes it
  if("$ENV{HIRESGEN_REQUIRE_ALL}" STREQUAL "1")
    message(FATAL_ERROR "${reason} (HIRESGEN_REQUIRE_ALL=1: nothing may be left out)")
  endif()
  message(STATUS "${reason}")
endfunction()

# Where every test must run, no exit status counts as a skip: a test of this
# directory that would skip fails, whatever its own code makes of the switch.
# Read when the tests are configured, so CI sets it for both steps.
function(hiresgen_no_skips)
  if("$ENV{HIRESGEN_REQUIRE_ALL}" STREQUAL "1")
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
      set_property(TEST ${test} PROPERTY SKIP_RETURN_CODE)
    endforeach()
  endif()
endfunction()
