# Fails unless the JUnit file RECORD, written by ctest --output-junit, shows
# that every test it lists ran: CTest marks a test skipped by its exit code
# or by its output, disabled, or not run for want of a file or a fixture
# with a status other than "run" or "fail".
#
#   cmake -DRECORD=build/test-record.xml -P check_test_record.cmake
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "HIRESGEN_REQUIRE_ALL=1: CTest wrote no record of this run, ${RECORD}; "
                      "run the tests through a test preset, or ctest with --output-junit test-record.xml")
endif()
file(READ "${RECORD}" xml)
string(REPLACE ";" "," xml "${xml}")  # no test name may split the list below
if(NOT xml MATCHES "<testsuite[^>]*[ \t\n]tests=\"([0-9]+)\"")
  message(FATAL_ERROR "${RECORD} is not a JUnit record: it gives no number of tests")
endif()
set(listed ${CMAKE_MATCH_1})
string(REGEX MATCHALL "<testcase [^>]*>([^<]*<skipped [^>]*>)?" cases "${xml}")
list(LENGTH cases found)
if(NOT found EQUAL listed OR found EQUAL 0)
  message(FATAL_ERROR "${RECORD} lists ${listed} tests, of which ${found} can be read: no test may pass unread")
endif()
set(not_run "")
foreach(case IN LISTS cases)
  if(NOT case MATCHES " status=\"(run|fail)\"")  # a failure is ctest's own to report
    string(REGEX MATCH "name=\"([^\"]*)\"" _ "${case}")
    set(name "${CMAKE_MATCH_1}")
    string(REGEX MATCH " status=\"([^\"]*)\"" _ "${case}")
    set(why "${CMAKE_MATCH_1}")
    if(case MATCHES "<skipped message=\"([^\"]*)\"")
      string(APPEND why ": ${CMAKE_MATCH_1}")
    endif()
    string(APPEND not_run "\n  ${name} (${why})")
  endif()
endforeach()
if(not_run)
  message(FATAL_ERROR "HIRESGEN_REQUIRE_ALL=1: every test must run, and these did not:${not_run}")
endif()
message(STATUS "HIRESGEN_REQUIRE_ALL=1: all ${listed} tests ran")
