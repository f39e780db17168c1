# hiresgen_add_unittest_groups(PREFIX SCRIPT PYTHON ENVIRONMENT): one test
# PREFIX.GROUP for each group that `SCRIPT --list` names, a run of SCRIPT
# GROUP with ENVIRONMENT (a list of NAME=value), so that a failure names its
# group and no name pattern decides what runs. Python runs with -B: it
# writes no byte-code beside the script. A case skipped inside a group
# shows only in unittest's summary line, which CTest is told to read.
function(hiresgen_add_unittest_groups prefix script python environment)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${python} -B ${script} --list OUTPUT_VARIABLE groups RESULT_VARIABLE failed)
  if(failed OR groups STREQUAL "")
    message(FATAL_ERROR "${script} --list named no group: ${failed}")
  endif()
  string(REGEX REPLACE "\n$" "" groups "${groups}")
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(group IN LISTS groups)
    add_test(NAME ${prefix}.${group} COMMAND ${python} -B ${script} ${group})
    set_tests_properties(${prefix}.${group} PROPERTIES
      SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION "\nOK \\(skipped=[0-9]+\\)" TIMEOUT 600
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()
