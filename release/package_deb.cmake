# Makes the Debian package of the configured build tree BUILD into OUT with
# cpack, the same bytes whoever runs it: every member dated EPOCH, the
# release time, and the archive's own files written under umask 022, as
# dpkg-buildpackage does.
#
#   cmake -DBUILD=... -DOUT=... -DEPOCH=... -P package_deb.cmake
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})  # cpack dates every member by it
set(ENV{LC_ALL} C.UTF-8)  # cpack's libarchive reads no non-ASCII path under plain C
set(ENV{TZ} UTC0)

file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" ${CMAKE_CPACK_COMMAND}
          -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
  WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cpack failed in ${BUILD}")
endif()
