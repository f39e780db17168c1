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
