# How this machine runs a 32-bit x86 program: directly where its kernel
# can, else under qemu-i386, as the cross builds' tests run under qemu-user.
# A kernel built without 32-bit support refuses even a static program
# ("Exec format error"), so a probe built by the i686 cross compiler is run
# once when the tree is configured. HIRESGEN_I686_EMULATOR, when set, names
# the emulator to use without trying the kernel first.
set(HIRESGEN_I686_EMULATOR "" CACHE STRING "The emulator that runs the 32-bit x86 tests (default: none where the kernel runs them, else qemu-i386)")

# Sets runner to the command that runs a 32-bit program (empty: run it
# directly), or why to the reason that no way runs one.
function(hiresgen_i686_runner compiler runner why)
  set(probe ${CMAKE_BINARY_DIR}/i686-probe)
  file(WRITE ${probe}.cc "int main() { return sizeof(void*) == 4 ? 0 : 1; }\n")
  execute_process(COMMAND ${compiler} -static ${probe}.cc -o ${probe}
                  RESULT_VARIABLE built OUTPUT_QUIET ERROR_VARIABLE build_error)
  if(NOT built EQUAL 0)
    string(STRIP "${build_error}" build_error)
    set(${why} "${compiler} cannot build a static 32-bit program (${build_error})" PARENT_SCOPE)
    return()
  endif()
  if(NOT HIRESGEN_I686_EMULATOR)
    execute_process(COMMAND ${probe} RESULT_VARIABLE native OUTPUT_QUIET ERROR_QUIET)
    if(native EQUAL 0)
      set(${runner} "" PARENT_SCOPE)
      message(STATUS "32-bit x86 tests: run by the kernel")
      return()
    endif()
    find_program(HIRESGEN_QEMU_I386 qemu-i386)
    if(NOT HIRESGEN_QEMU_I386)
      set(${why} "This kernel runs no 32-bit x86 program (${native}), and qemu-i386 is not installed (apt-get install qemu-user)" PARENT_SCOPE)
      return()
    endif()
    set(emulator ${HIRESGEN_QEMU_I386})
  else()
    set(emulator ${HIRESGEN_I686_EMULATOR})
  endif()
  execute_process(COMMAND ${emulator} ${probe} RESULT_VARIABLE emulated OUTPUT_QUIET ERROR_QUIET)
  if(NOT emulated EQUAL 0)
    set(${why} "Neither this kernel nor ${emulator} runs a 32-bit x86 program (${emulated})" PARENT_SCOPE)
    return()
  endif()
  set(${runner} ${emulator} PARENT_SCOPE)
  message(STATUS "32-bit x86 tests: run under ${emulator}")
endfunction()
