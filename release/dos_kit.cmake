# Writes the DOS kit, KIT.zip and KIT.img, from COM and TXT through the
# directory STAGE. The bytes depend on nothing but the two files and EPOCH,
# the release time, which every file is dated, in UTC; modes are fixed
# whatever the umask.
#
#   cmake -DCOM=... -DTXT=... -DSTAGE=... -DKIT=... -DEPOCH=... [-DZIP=zip]
#         [-DMKFS_FAT=mkfs.fat -DMCOPY=mcopy] -P dos_kit.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_time.cmake)
release_stamp(stamp)

# The zip's DOS times and mcopy's are local times: UTC makes them the date.
set(ENV{TZ} UTC0)
set(ENV{LC_ALL} C)
set(ENV{MTOOLS_SKIP_CHECK} 1)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "dos kit: '${line}' failed: ${failed}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY_FILE ${COM} ${STAGE}/HIRESGEN.COM)
file(COPY_FILE ${TXT} ${STAGE}/HIRESGEN.TXT)
set(files HIRESGEN.COM HIRESGEN.TXT)
file(CHMOD ${STAGE}/HIRESGEN.COM ${STAGE}/HIRESGEN.TXT PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run(touch -t ${stamp} ${files})

file(REMOVE ${KIT}.zip ${KIT}.img)
if(ZIP)
  # -X leaves out the Unix extra fields: owner, and times beside the DOS one.
  run(${ZIP} -X -9 -q ${KIT}.zip ${files})
else()
  # libarchive's zip also records the builder's user id.
  string(TIMESTAMP when "%Y-%m-%d %H:%M:%S" UTC)
  run(${CMAKE_COMMAND} -E tar cf ${KIT}.zip --format=zip --mtime=${when} ${files})
endif()

if(MKFS_FAT AND MCOPY)
  # --invariant: a fixed label time; -i: the volume serial number "HRGS".
  run(${MKFS_FAT} --invariant -C -n HIRESGEN -i 48524753 ${KIT}.img 360)
  run(${MCOPY} -m -i ${KIT}.img ${files} ::)
endif()
