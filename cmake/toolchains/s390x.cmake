# Cross build for Debian's s390x with its cross compiler (s390x-linux-gnu-g++);
# the tests run under qemu-user.
set(HIRESGEN_TRIPLET s390x-linux-gnu)
set(HIRESGEN_PROCESSOR s390x)
set(HIRESGEN_QEMU qemu-s390x)
set(HIRESGEN_DEB_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
