# The DOS platform's build: the flags and link options of 16-bit real mode,
# and whether the toolchain can make such a program (HIRESGEN_DOS); the
# program itself is assembled at the top of the tree. Where the toolchain
# cannot make it, the build goes on without build/hiresgen.com and says why.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

set(dos_dir ${PROJECT_SOURCE_DIR}/platform/dos)
# Sized for a floppy: arguments in registers, a stack and data aligned to no
# more than the ABI asks, no frame pointer, and each compiler's own smallest
# code level.
set(HIRESGEN_DOS_FLAGS -m16 -march=i386 -fno-pie -fno-pic -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -ffunction-sections -fdata-sections -mregparm=3 -freg-struct-return -fomit-frame-pointer
    $<$<CXX_COMPILER_ID:GNU>:-Os -mpreferred-stack-boundary=2 -malign-data=abi -fno-shrink-wrap>
    $<$<CXX_COMPILER_ID:Clang>:-Oz -mstack-alignment=4>)
# One cluster more than the program needed when its file protocol was
# written in 16-bit assembly, for the same protocol in C++.
set(HIRESGEN_COM_LIMIT 8192)
# The stack that the segment must leave below FFFEh: many times the
# deepest the program goes, which is a few hundred bytes.
set(HIRESGEN_DOS_STACK 8192)
set(dos_link_options -m16 -nostdlib -static $<$<CXX_COMPILER_ID:GNU>:-no-pie>
    -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,noexecstack -Wl,-T,${dos_dir}/com.ld)

# The probe compiles and links a program as the real one is made. The
# linker script's path goes in a list of its own, which CMake quotes: the
# flags are one string, split at spaces, and the tree's path may have some.
set(CMAKE_REQUIRED_FLAGS "-m16 -march=i386 -ffreestanding -fno-pie -nostdlib -static")
set(CMAKE_REQUIRED_LINK_OPTIONS "-Wl,-T,${dos_dir}/com.ld")
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
  extern "C" void _start() { bool c; asm volatile("clc" : "=@ccc"(c)); if (c) asm volatile("hlt"); }
]] HIRESGEN_CAN_TARGET_DOS)
if(HIRESGEN_CAN_TARGET_DOS)
  # binutils before 2.39 knows no such option, and needs none.
  # check_linker_flag sets the link options itself: the script comes along.
  check_linker_flag(CXX "${CMAKE_REQUIRED_LINK_OPTIONS};-Wl,--no-warn-rwx-segments" HIRESGEN_LD_NO_RWX_WARNING)
  if(HIRESGEN_LD_NO_RWX_WARNING)
    list(APPEND dos_link_options -Wl,--no-warn-rwx-segments)
  endif()
  # Optimised as one program, calls across files are inlined or made
  # cheaper. Where the linker cannot take the compiler's plugin, the build
  # goes on without it.
  set(CMAKE_REQUIRED_FLAGS "${CMAKE_REQUIRED_FLAGS} -flto")
  check_cxx_source_compiles([[
    extern "C" void _start() { asm volatile("hlt"); }
  ]] HIRESGEN_DOS_LTO)
  if(HIRESGEN_DOS_LTO)
    list(APPEND HIRESGEN_DOS_FLAGS -flto)
  endif()
endif()
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)

if(CMAKE_OBJCOPY)
  set(HIRESGEN_OBJCOPY ${CMAKE_OBJCOPY})
else()
  find_program(HIRESGEN_OBJCOPY objcopy)
endif()

if(HIRESGEN_SANITIZE)
  # The sanitizers' runtimes are the host's: a 16-bit program has none.
  set(HIRESGEN_DOS OFF)
elseif(HIRESGEN_CAN_TARGET_DOS AND HIRESGEN_OBJCOPY)
  option(HIRESGEN_DOS "Build the DOS program build/hiresgen.com" ON)
elseif(NOT DEFINED HIRESGEN_DOS)
  # Left out of the cache, so that each configure says again what is
  # missing; turned off by hand (-DHIRESGEN_DOS=OFF), nothing is missing.
  set(HIRESGEN_DOS OFF)
  if(NOT HIRESGEN_CAN_TARGET_DOS)
    hiresgen_missing("The compiler cannot compile and link 16-bit DOS code: build/hiresgen.com is not built")
  else()
    hiresgen_missing("No objcopy: build/hiresgen.com is not built")
  endif()
endif()
