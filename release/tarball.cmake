# Writes OUT/NAME.tar.gz: the install of the configured and built tree
# BUILD, stripped, as the prefix tree NAME/ (bin/, share/...), so that
# unpacking it with --strip-components=1 under a prefix installs it there.
# Entries are sorted, owned by root, dated EPOCH, the release time, with
# modes fixed whatever the umask, and gzip stores no name or time: the bytes
# depend on the files alone.
#
#   cmake -DBUILD=... -DNAME=... -DOUT=... -DEPOCH=... -DGZIP=gzip [-DTAR=tar]
#         -P tarball.cmake
set(ENV{LC_ALL} C)
if(NOT TAR)
  set(TAR tar)
endif()

set(top ${OUT}/${NAME})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${top})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${top} --strip
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()

# u=rwX,go=rX: directories and programs 755, every other file 644.
execute_process(
  COMMAND ${TAR} --create --file=- --format=gnu --sort=name --mtime=@${EPOCH} --mode=u=rwX,go=rX
          --owner=0 --group=0 --numeric-owner -C ${OUT} ${NAME}
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${OUT}/${NAME}.tar.gz
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "tar or gzip failed making ${OUT}/${NAME}.tar.gz: ${results}")
endif()
