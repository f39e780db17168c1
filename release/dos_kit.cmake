# Writes the DOS kit, KIT.zip and KIT.img, from COM and TXT, and the FreeDOS
# package FREEDOS (a zip in the layout that FreeDOS's package tools install:
# the LSM record, the program, its manual and LICENSE), through the
# directory STAGE. The bytes depend on nothing but the files and EPOCH, the
# release time, which every file is dated, in UTC; modes are fixed whatever
# the umask.
#
#   cmake -DCOM=... -DTXT=... -DSTAGE=... -DKIT=... -DEPOCH=...
#         -DFREEDOS=... -DLSM=... -DLICENSE=... [-DZIP=zip]
#         [-DMKFS_FAT=mkfs.fat -DMCOPY=mcopy] -P dos_kit.cmake
include(${CMAKE_CURRENT_LIST_DIR}/release_time.cmake)
release_stamp(stamp)

# The zip's DOS times and mcopy's are local times: UTC makes them the date.
set(ENV{TZ} UTC0)
set(ENV{LC_ALL} C)
set(ENV{MTOOLS_SKIP_CHECK} 1)

function(run dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "dos kit: '${line}' failed: ${failed}")
  endif()
endfunction()

# zip_up(ZIP DIR ENTRY...): ZIP holds DIR's ENTRYs in that order, nothing else.
function(zip_up zip dir)
  file(REMOVE ${zip})
  if(ZIP)
    # -X leaves out the Unix extra fields: owner, and times beside the DOS one.
    run(${dir} ${ZIP} -X -9 -q ${zip} ${ARGN})
  else()
    # libarchive's zip also records the builder's user id.
    string(TIMESTAMP when "%Y-%m-%d %H:%M:%S" UTC)
    run(${dir} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip --mtime=${when} ${ARGN})
  endif()
endfunction()

set(r OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(x OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(REMOVE_RECURSE ${STAGE})

set(kit_dir ${STAGE}/kit)
file(MAKE_DIRECTORY ${kit_dir})
file(COPY_FILE ${COM} ${kit_dir}/HIRESGEN.COM)
file(COPY_FILE ${TXT} ${kit_dir}/HIRESGEN.TXT)
set(files HIRESGEN.COM HIRESGEN.TXT)
file(CHMOD ${kit_dir}/HIRESGEN.COM ${kit_dir}/HIRESGEN.TXT PERMISSIONS ${r})
run(${kit_dir} touch -t ${stamp} ${files})
zip_up(${KIT}.zip ${kit_dir} ${files})

file(REMOVE ${KIT}.img)
if(MKFS_FAT AND MCOPY)
  # --invariant: a fixed label time; -i: the volume serial number "HRGS".
  run(${kit_dir} ${MKFS_FAT} --invariant -C -n HIRESGEN -i 48524753 ${KIT}.img 360)
  run(${kit_dir} ${MCOPY} -m -i ${KIT}.img ${files} ::)
endif()

# The FreeDOS package, its directories listed before what they hold. It
# carries no SOURCE\HIRESGEN\: the sources build on Linux alone, so a DOS
# user could not build them, and the MIT licence asks only for its notice.
set(package_dir ${STAGE}/freedos)
set(dirs APPINFO BIN DOC DOC/HIRESGEN)
set(files APPINFO/HIRESGEN.LSM BIN/HIRESGEN.COM DOC/HIRESGEN/HIRESGEN.TXT DOC/HIRESGEN/LICENSE.TXT)
foreach(dir IN LISTS dirs)
  file(MAKE_DIRECTORY ${package_dir}/${dir})
  file(CHMOD ${package_dir}/${dir} PERMISSIONS ${r} ${x})
endforeach()
file(COPY_FILE ${LSM} ${package_dir}/APPINFO/HIRESGEN.LSM)
file(COPY_FILE ${COM} ${package_dir}/BIN/HIRESGEN.COM)
file(COPY_FILE ${TXT} ${package_dir}/DOC/HIRESGEN/HIRESGEN.TXT)
file(COPY_FILE ${LICENSE} ${package_dir}/DOC/HIRESGEN/LICENSE.TXT)
list(TRANSFORM files PREPEND ${package_dir}/ OUTPUT_VARIABLE paths)
file(CHMOD ${paths} PERMISSIONS ${r})
run(${package_dir} touch -t ${stamp} ${dirs} ${files})
zip_up(${FREEDOS} ${package_dir} APPINFO/ APPINFO/HIRESGEN.LSM BIN/ BIN/HIRESGEN.COM
       DOC/ DOC/HIRESGEN/ DOC/HIRESGEN/HIRESGEN.TXT DOC/HIRESGEN/LICENSE.TXT)
