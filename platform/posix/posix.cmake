# The POSIX platform: the library that build/hiresgen links beside the core;
# the program itself is assembled at the top of the tree.
add_library(hiresgen_posix STATIC
  platform/posix/posix.cc
  platform/posix/directory.cc)
target_include_directories(hiresgen_posix PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(hiresgen_posix PRIVATE -fno-exceptions -fno-rtti)
# A 32-bit C library's plain readdir fails with EOVERFLOW on a file system
# that gives 64-bit directory offsets (ext4 does, to a 64-bit kernel), and
# the name matching would find nothing.
target_compile_definitions(hiresgen_posix PRIVATE _FILE_OFFSET_BITS=64)
