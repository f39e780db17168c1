# Cross build for Debian's armhf with its cross compiler (arm-linux-gnueabihf-g++);
# the tests run under qemu-user.
set(HIRESGEN_TRIPLET arm-linux-gnueabihf)
set(HIRESGEN_PROCESSOR arm)
set(HIRESGEN_QEMU qemu-arm)
set(HIRESGEN_DEB_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
