# Cross build for Debian's arm64 with its cross compiler (aarch64-linux-gnu-g++);
# the tests run under qemu-user.
set(HIRESGEN_TRIPLET aarch64-linux-gnu)
set(HIRESGEN_PROCESSOR aarch64)
set(HIRESGEN_QEMU qemu-aarch64)
set(HIRESGEN_DEB_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
