# The size check fails a DOS program one byte over the limit and passes one
# at it, and the limit is the one the developer's guide states.
#
#   cmake -DLIMIT=6144 -DCHECK=check_size.cmake -DGUIDE=DEVELOPING.md -DWORK=dir -P com_size_limit_test.cmake
file(READ "${GUIDE}" guide)
if(NOT guide MATCHES "the build fails above ([0-9]+)")
  message(FATAL_ERROR "${GUIDE} states no size limit for HIRESGEN.COM")
endif()
if(NOT CMAKE_MATCH_1 EQUAL LIMIT)
  message(FATAL_ERROR "the build's limit is ${LIMIT} bytes, the guide's ${CMAKE_MATCH_1}")
endif()
file(MAKE_DIRECTORY "${WORK}")
math(EXPR over "${LIMIT} + 1")
foreach(size IN ITEMS ${LIMIT} ${over})
  string(REPEAT "x" ${size} bytes)
  file(WRITE "${WORK}/HIRESGEN.COM" "${bytes}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOM=${WORK}/HIRESGEN.COM -DLIMIT=${LIMIT} -P ${CHECK}
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(size EQUAL LIMIT AND failed)
    message(FATAL_ERROR "a program of ${size} bytes, the limit, fails the size check")
  elseif(size EQUAL over AND NOT failed)
    message(FATAL_ERROR "a program of ${size} bytes, one over the limit, passes the size check")
  endif()
endforeach()
