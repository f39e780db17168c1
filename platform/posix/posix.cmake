# The POSIX platform: the library that build/hiresgen links beside the core.
add_library(hiresgen_posix STATIC
  platform/posix/posix.cc
  platform/posix/directory.cc)
target_include_directories(hiresgen_posix PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(hiresgen_posix PRIVATE -fno-exceptions -fno-rtti)

# main keeps its plain name, as the C start-up and the DOS one call it; clang
# would otherwise mangle it in freestanding code.
set_source_files_properties(run/main.cc PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:Clang>:-fhosted>)

add_executable(hiresgen run/main.cc)
target_compile_options(hiresgen PRIVATE ${HIRESGEN_FREESTANDING})
target_link_libraries(hiresgen PRIVATE hiresgen_core hiresgen_posix)
# Nothing of the C++ runtime is used: only the C library is loaded at start.
# -z now resolves every relocation at start, so that RELRO covers them all.
target_link_options(hiresgen PRIVATE -Wl,--as-needed -Wl,-z,relro,-z,now)
