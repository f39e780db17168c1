# The POSIX platform: the library that build/hiresgen links beside the core.
add_library(hiresgen_posix STATIC
  platform/posix/posix.cc
  platform/posix/directory.cc
  platform/posix/chain.cc
  platform/posix/input_files.cc)
target_include_directories(hiresgen_posix PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(hiresgen_posix PRIVATE -fno-exceptions -fno-rtti)
# A 32-bit C library's plain readdir fails with EOVERFLOW on a file system
# that gives 64-bit directory offsets (ext4 does, to a 64-bit kernel), and
# the name matching would find nothing.
target_compile_definitions(hiresgen_posix PRIVATE _FILE_OFFSET_BITS=64)

add_executable(hiresgen run/main.cc)
# main keeps its plain name, as the C start-up calls it; clang would
# otherwise mangle it in freestanding code. main.cc is this target's only
# source, so the option reaches nothing else.
target_compile_options(hiresgen PRIVATE ${HIRESGEN_FREESTANDING} $<$<CXX_COMPILER_ID:Clang>:-fhosted>)
target_link_libraries(hiresgen PRIVATE hiresgen_core hiresgen_posix)
# Nothing of the C++ runtime is used: only the C library is loaded at start.
# -z now resolves every relocation at start, so that RELRO covers them all.
target_link_options(hiresgen PRIVATE -Wl,--as-needed -Wl,-z,relro,-z,now)
# A position-independent program, whatever the compiler's default is; the
# DOS program is built from its own objects and stays at a fixed address.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(STATUS "The linker cannot make a position-independent program: build/hiresgen is not one")
endif()
set_target_properties(hiresgen_core hiresgen_posix hiresgen PROPERTIES POSITION_INDEPENDENT_CODE ON)
