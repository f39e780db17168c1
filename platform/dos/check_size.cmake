# Fails the build when the DOS program outgrows what fits comfortably on a
# floppy next to the files it converts, or, given its link map (MAP), when
# its one 64 KiB segment no longer holds the PSP, the program, its data
# with the working image, and a stack of STACK bytes below FFFEh, where
# DOS starts SP. Says how the segment is shared.
#
#   cmake -DCOM=hiresgen.com -DLIMIT=8192 [-DMAP=hiresgen.map -DSTACK=8192] -P check_size.cmake
file(SIZE "${COM}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${COM} is ${size} bytes, over the limit of ${LIMIT}")
endif()
if(NOT DEFINED MAP)
  message(STATUS "${COM}: ${size} bytes (limit ${LIMIT})")
  return()
endif()

file(READ "${MAP}" map)
if(NOT map MATCHES "(0x[0-9a-f]+) +__bss_end = \\.")
  message(FATAL_ERROR "${MAP} gives no __bss_end")
endif()
set(end ${CMAKE_MATCH_1})
if(NOT map MATCHES "\\.bss\\.working_image[ \n]+0x[0-9a-f]+ +(0x[0-9a-f]+)")
  message(FATAL_ERROR "${MAP} gives no working image")
endif()
math(EXPR image "${CMAKE_MATCH_1}")

# The other data: the buffers, and the padding that aligns them.
math(EXPR data "${end} - 0x100 - ${size} - ${image}")
math(EXPR spare "0xFFFE - ${end} - ${STACK}")
set(layout "PSP 256, program ${size}, working image ${image}, other data ${data}, stack ${STACK}")
if(spare LESS 0)
  math(EXPR over "-(${spare})")
  message(FATAL_ERROR "${COM}: its 64 KiB segment is ${over} bytes short (${layout})")
endif()
message(STATUS "${COM}: ${size} bytes (limit ${LIMIT}); its 64 KiB segment: ${layout}, spare ${spare} bytes")
