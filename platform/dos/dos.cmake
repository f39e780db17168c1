# build/hiresgen.com: the conversion core, run/main.cc and the DOS platform,
# compiled for 16-bit real mode and linked at 100h with no C library.
include(CheckCXXSourceCompiles)

set(HIRESGEN_DOS_FLAGS -m16 -march=i386 -Os -fno-pie -fno-pic -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics)
set(HIRESGEN_COM_LIMIT 8192)

set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
check_cxx_source_compiles("int f(int x) { bool c; asm(\"clc\" : \"=@ccc\"(c)); return x + c; }"
                          HIRESGEN_CAN_TARGET_DOS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
if(CMAKE_OBJCOPY)
  set(HIRESGEN_OBJCOPY ${CMAKE_OBJCOPY})
else()
  find_program(HIRESGEN_OBJCOPY objcopy)
endif()

if(HIRESGEN_CAN_TARGET_DOS AND HIRESGEN_OBJCOPY)
  option(HIRESGEN_DOS "Build the DOS program build/hiresgen.com" ON)
else()
  option(HIRESGEN_DOS "Build the DOS program build/hiresgen.com" OFF)
  message(STATUS "The compiler cannot target 16-bit DOS: build/hiresgen.com is not built")
endif()

if(HIRESGEN_DOS)
  set(dos_dir ${PROJECT_SOURCE_DIR}/platform/dos)
  add_executable(hiresgen_dos
    ${HIRESGEN_CORE_SOURCES}
    run/main.cc
    platform/dos/start.cc
    platform/dos/dos.cc
    platform/dos/memory.cc)
  set_target_properties(hiresgen_dos PROPERTIES OUTPUT_NAME hiresgen-dos SUFFIX .elf
                        LINK_DEPENDS ${dos_dir}/com.ld)
  target_include_directories(hiresgen_dos PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(hiresgen_dos PRIVATE ${HIRESGEN_FREESTANDING} ${HIRESGEN_DOS_FLAGS})
  target_link_options(hiresgen_dos PRIVATE -m16 -nostdlib -static $<$<CXX_COMPILER_ID:GNU>:-no-pie>
    -Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments
    -Wl,-T,${dos_dir}/com.ld -Wl,-Map,${PROJECT_BINARY_DIR}/hiresgen.map)

  set(com ${PROJECT_BINARY_DIR}/hiresgen.com)
  add_custom_command(
    OUTPUT ${com}
    COMMAND ${HIRESGEN_OBJCOPY} -O binary $<TARGET_FILE:hiresgen_dos> ${com}
    COMMAND ${CMAKE_COMMAND} -DCOM=${com} -DLIMIT=${HIRESGEN_COM_LIMIT} -P ${dos_dir}/check_size.cmake
    DEPENDS hiresgen_dos ${dos_dir}/check_size.cmake
    COMMENT "Writing build/hiresgen.com")
  add_custom_target(hiresgen_com ALL DEPENDS ${com})
endif()
