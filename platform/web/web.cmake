# The web platform's flags, and whether clang and wasm-ld can make a wasm32
# module with no C library: where they cannot, the build goes on without
# the web page and says why.
set(web_dir ${PROJECT_SOURCE_DIR}/platform/web)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HIRESGEN_WASM_CXX ${CMAKE_CXX_COMPILER} CACHE FILEPATH "clang++ that targets wasm32, for the web page")
else()
  find_program(HIRESGEN_WASM_CXX NAMES clang++ clang++-14 DOC "clang++ that targets wasm32, for the web page")
endif()
find_program(HIRESGEN_WASM_LD NAMES wasm-ld wasm-ld-14 DOC "wasm-ld, from lld, for the web page")

# The probe compiles and links a module as the real one is made: with the
# freestanding flags, the warnings, the prefix map and the C++ standard of
# every other target.
set(wasm_flags --target=wasm32 -mbulk-memory -Oz -flto ${HIRESGEN_FREESTANDING} -std=c++${CMAKE_CXX_STANDARD}
    ${HIRESGEN_WARNINGS} ${HIRESGEN_PREFIX_MAP})
if(CMAKE_COMPILE_WARNING_AS_ERROR)
  list(APPEND wasm_flags -Werror)
endif()
# wasm-ld puts no stack guard: a stack first in memory, below the data,
# traps when it overflows instead of running over the data.
set(wasm_link_flags --no-entry --strip-all --stack-first -z stack-size=65536 --export=hiresgen_main)
set(HIRESGEN_CAN_TARGET_WASM OFF)
set(wasm_failed "${HIRESGEN_WASM_CXX} cannot compile wasm32 code")
if(HIRESGEN_WASM_CXX AND HIRESGEN_WASM_LD)
  set(probe ${PROJECT_BINARY_DIR}/web-probe)
  file(MAKE_DIRECTORY ${probe})
  file(WRITE ${probe}/probe.cc "extern \"C\" void hiresgen_main() {}\n")
  execute_process(COMMAND ${HIRESGEN_WASM_CXX} ${wasm_flags} -c probe.cc -o probe.o
                  WORKING_DIRECTORY ${probe} RESULT_VARIABLE compiled OUTPUT_QUIET ERROR_QUIET)
  if(compiled EQUAL 0)
    set(wasm_failed "${HIRESGEN_WASM_LD} cannot link a wasm32 module")
    execute_process(COMMAND ${HIRESGEN_WASM_LD} ${wasm_link_flags} probe.o -o probe.wasm
                    WORKING_DIRECTORY ${probe} RESULT_VARIABLE linked OUTPUT_QUIET ERROR_QUIET)
    if(linked EQUAL 0)
      set(HIRESGEN_CAN_TARGET_WASM ON)
    endif()
  endif()
  file(REMOVE_RECURSE ${probe})
endif()

if(HIRESGEN_SANITIZE)
  # The sanitizers' runtimes are the host's: a module has none.
  set(HIRESGEN_WEB OFF)
elseif(CMAKE_CROSSCOMPILING AND NOT DEFINED HIRESGEN_WEB)
  # The page is the same on every machine; a cross build makes another
  # machine's program, and its tests could not run that program beside it.
  set(HIRESGEN_WEB OFF)
elseif(HIRESGEN_CAN_TARGET_WASM)
  option(HIRESGEN_WEB "Build the web page build/hiresgen.html and its module build/hiresgen.wasm" ON)
elseif(NOT DEFINED HIRESGEN_WEB)
  # Left out of the cache, so that each configure says again what is
  # missing; turned off by hand (-DHIRESGEN_WEB=OFF), nothing is missing.
  set(HIRESGEN_WEB OFF)
  if(NOT HIRESGEN_WASM_CXX)
    hiresgen_missing("No clang++: build/hiresgen.html is not built (apt-get install clang lld)")
  elseif(NOT HIRESGEN_WASM_LD)
    hiresgen_missing("No wasm-ld: build/hiresgen.html is not built (apt-get install lld)")
  else()
    hiresgen_missing("${wasm_failed}: build/hiresgen.html is not built")
  endif()
endif()
