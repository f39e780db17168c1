# Fails the build when the DOS program outgrows what fits comfortably on a
# floppy next to the files it converts.
file(SIZE "${COM}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${COM} is ${size} bytes, over the limit of ${LIMIT}")
endif()
message(STATUS "${COM}: ${size} bytes (limit ${LIMIT})")
