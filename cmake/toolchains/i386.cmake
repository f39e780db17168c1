# Cross build for Debian's i386 with its cross compiler (i686-linux-gnu-g++).
# qemu-i386 (7.2) runs the unit tests, but a child forked by a dynamically
# linked i386 program spins or crashes, so the program tests cannot run
# under it; no CI workflow runs the i386 tests.
set(HIRESGEN_TRIPLET i686-linux-gnu)
set(HIRESGEN_PROCESSOR i686)
set(HIRESGEN_QEMU qemu-i386)
set(HIRESGEN_DEB_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
