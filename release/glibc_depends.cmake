# Included by cpack, with HIRESGEN_PROGRAM and HIRESGEN_READELF set: the
# package depends on libc6 at the newest GLIBC_ symbol version the program
# asks for, a bound that holds on every architecture.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND ${HIRESGEN_READELF} --version-info --wide ${HIRESGEN_PROGRAM}
                  OUTPUT_VARIABLE info RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf cannot read ${HIRESGEN_PROGRAM}")
  endif()
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" needed "${info}")
  set(newest "")
  foreach(name IN LISTS needed)
    string(REPLACE "Name: GLIBC_" "" version "${name}")
    if(newest STREQUAL "" OR version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  if(newest STREQUAL "")
    message(FATAL_ERROR "${HIRESGEN_PROGRAM} asks for no GLIBC_ symbol version")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
