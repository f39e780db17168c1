# The size check fails a DOS program one byte over the limit and passes one
# at it, and the limit is the one the developer's guide states. Given a
# link map, it passes a program whose data ends just where the stack must
# start, and fails one whose data ends a byte later, naming the shortfall.
#
#   cmake -DLIMIT=8192 -DCHECK=check_size.cmake -DGUIDE=DEVELOPING.md -DWORK=dir -P com_size_limit_test.cmake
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

# A map as the linker writes it: the working image, then the end of the
# data that the stack must stay clear of.
set(stack 8192)
math(EXPR last "0xFFFE - ${stack}")
math(EXPR past "${last} + 1")
foreach(end IN ITEMS ${last} ${past})
  math(EXPR hex "${end}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" digits "${hex}")
  string(TOLOWER "${digits}" digits)
  file(WRITE "${WORK}/hiresgen.map" "
.bss            0x00001500     0x9f00
 .bss.working_image
                0x00001598     0x9c42 /tmp/x.ltrans0.ltrans.o
                0x0000${digits}                        __bss_end = .
")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCOM=${WORK}/HIRESGEN.COM -DLIMIT=${over} -DMAP=${WORK}/hiresgen.map
                          -DSTACK=${stack} -P ${CHECK}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")  # as CMake wraps a message
  if(end EQUAL last AND (failed OR NOT said MATCHES "working image 40002, .*spare 0 bytes"))
    message(FATAL_ERROR "data that ends where the stack starts fails the check or is not shown:\n${said}")
  elseif(end EQUAL past AND (NOT failed OR NOT said MATCHES "segment is 1 bytes short"))
    message(FATAL_ERROR "data that ends a byte into the stack passes the check:\n${said}")
  endif()
endforeach()
