# Writes OUT/NAME.tar.gz: the directory NAME holding the stripped PROGRAM,
# the man page MAN, README and LICENSE. Entries are sorted, owned by root,
# dated EPOCH, the release time, with fixed modes, and gzip stores no name
# or time: the bytes depend on the files alone.
#
#   cmake -DPROGRAM=... -DSTRIP=... -DMAN=... -DREADME=... -DLICENSE=...
#         -DNAME=... -DOUT=... -DEPOCH=... [-DTAR=tar] -P tarball.cmake
set(ENV{LC_ALL} C)
if(NOT TAR)
  set(TAR tar)
endif()

set(top ${OUT}/${NAME})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${top})
file(COPY_FILE ${PROGRAM} ${top}/hiresgen)
file(COPY_FILE ${MAN} ${top}/hiresgen.1)
file(COPY_FILE ${README} ${top}/README.md)
file(COPY_FILE ${LICENSE} ${top}/LICENSE)
execute_process(COMMAND ${STRIP} ${top}/hiresgen RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${STRIP} failed on ${top}/hiresgen")
endif()
set(r OWNER_READ GROUP_READ WORLD_READ)
set(x OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(CHMOD ${top} ${top}/hiresgen PERMISSIONS OWNER_WRITE ${r} ${x})
file(CHMOD ${top}/hiresgen.1 ${top}/README.md ${top}/LICENSE PERMISSIONS OWNER_WRITE ${r})

execute_process(
  COMMAND ${TAR} --create --file=- --format=gnu --sort=name --mtime=@${EPOCH}
          --owner=0 --group=0 --numeric-owner -C ${OUT} ${NAME}
  COMMAND gzip -9n
  OUTPUT_FILE ${OUT}/${NAME}.tar.gz
  RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "tar or gzip failed making ${OUT}/${NAME}.tar.gz: ${results}")
endif()
