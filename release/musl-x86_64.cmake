# A static x86-64 program linked with musl (Debian's musl-tools), built with
# the host's g++: the core includes no system header, the POSIX platform
# takes musl's, and musl-gcc's specs link musl's start files and C library
# in place of glibc's. Only the hiresgen target builds this way: the sample
# writer and the tests need a C++ library, which musl-tools has not.
set(CMAKE_CXX_COMPILER g++)
find_file(HIRESGEN_MUSL_SPECS musl-gcc.specs
          PATHS /usr/lib/x86_64-linux-musl /usr/lib/musl/lib /usr/local/musl/lib NO_DEFAULT_PATH)
if(NOT HIRESGEN_MUSL_SPECS)
  message(FATAL_ERROR "musl-gcc.specs not found: the static program needs musl (apt-get install musl-tools)")
endif()
file(READ ${HIRESGEN_MUSL_SPECS} specs)
if(NOT specs MATCHES "-isystem ([^ \n]+)")
  message(FATAL_ERROR "${HIRESGEN_MUSL_SPECS} names no include directory")
endif()
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -nostdinc++ -isystem ${CMAKE_MATCH_1}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -specs=${HIRESGEN_MUSL_SPECS}")
