# What a user takes home: the texts configured with the version, the install
# rules (the same for /usr/local and the Debian package), the DOS kit and
# the Debian package; with HIRESGEN_RELEASE, the whole release.
include(GNUInstallDirs)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE HIRESGEN_LICENSE)
string(STRIP "${HIRESGEN_LICENSE}" HIRESGEN_LICENSE)
set(doc ${PROJECT_BINARY_DIR}/doc)
set(HIRESGEN_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/hiresgen)  # as the man page names it
set(HIRESGEN_INSTALLED_UNDER "")
configure_file(doc/hiresgen.1.in ${doc}/hiresgen.1 @ONLY)
# The DOS manual is DOS text: CR LF line ends, the licence's lines too.
configure_file(doc/HIRESGEN.TXT.in ${doc}/HIRESGEN.TXT.lf @ONLY)
file(GENERATE OUTPUT ${doc}/HIRESGEN.TXT INPUT ${doc}/HIRESGEN.TXT.lf NEWLINE_STYLE CRLF)
# The FreeDOS package's record and licence, DOS text too.
configure_file(release/HIRESGEN.LSM.in ${doc}/HIRESGEN.LSM.lf @ONLY)
file(GENERATE OUTPUT ${doc}/HIRESGEN.LSM INPUT ${doc}/HIRESGEN.LSM.lf NEWLINE_STYLE CRLF)
file(GENERATE OUTPUT ${doc}/LICENSE.TXT INPUT ${PROJECT_SOURCE_DIR}/LICENSE NEWLINE_STYLE CRLF)

# Debian wants the man page and changelog compressed, without a time stamp.
find_program(HIRESGEN_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${doc}/hiresgen.1.gz ${doc}/changelog.gz
  COMMAND ${HIRESGEN_GZIP} -9nc ${doc}/hiresgen.1 > ${doc}/hiresgen.1.gz
  COMMAND ${HIRESGEN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/changelog > ${doc}/changelog.gz
  DEPENDS ${doc}/hiresgen.1 ${PROJECT_SOURCE_DIR}/doc/changelog
  COMMENT "Compressing the man page and the changelog")
add_custom_command(
  OUTPUT ${doc}/README.md
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${doc}/README.md
          -DVERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/users_readme.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/users_readme.cmake
  COMMENT "Writing the users' README, which links to nothing unshipped")
add_custom_target(docs ALL DEPENDS ${doc}/hiresgen.1.gz ${doc}/changelog.gz ${doc}/README.md)

install(TARGETS hiresgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A tree to unpack under any prefix, as the tarball is: the man page cannot
# know the prefix, so it names the installed files under PREFIX.
option(HIRESGEN_RELOCATABLE "The install is a tree to unpack anywhere: the man page names its files under PREFIX" OFF)
configure_file(release/install_man_page.cmake.in ${doc}/install_man_page.cmake @ONLY)
install(SCRIPT ${doc}/install_man_page.cmake)
install(FILES doc/copyright ${doc}/changelog.gz ${doc}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A build that cannot make the DOS program, or must not make its own, as
# the release's cross builds, installs one made elsewhere.
set(HIRESGEN_DOS_PROGRAM "" CACHE FILEPATH "hiresgen.com built elsewhere, to install when HIRESGEN_DOS is OFF")
if(HIRESGEN_DOS)
  set(dos_program ${PROJECT_BINARY_DIR}/hiresgen.com)
else()
  set(dos_program ${HIRESGEN_DOS_PROGRAM})
endif()
if(dos_program)
  # For Linux users to hand the DOS program on.
  install(FILES ${dos_program} DESTINATION ${CMAKE_INSTALL_DATADIR}/hiresgen RENAME HIRESGEN.COM)
  install(FILES ${doc}/HIRESGEN.TXT DESTINATION ${CMAKE_INSTALL_DATADIR}/hiresgen)
endif()

# build/dist/hiresgen-VERSION-dos.zip and .img: HIRESGEN.COM and HIRESGEN.TXT,
# the image a 360 KB FAT12 floppy labelled HIRESGEN; and
# build/dist/hiresgen-VERSION-freedos.zip, the FreeDOS package.
if(HIRESGEN_DOS)
  find_program(HIRESGEN_ZIP zip)
  find_program(HIRESGEN_MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
  find_program(HIRESGEN_MCOPY mcopy)
  set(kit ${PROJECT_BINARY_DIR}/dist/hiresgen-${PROJECT_VERSION}-dos)
  set(freedos ${PROJECT_BINARY_DIR}/dist/hiresgen-${PROJECT_VERSION}-freedos.zip)
  set(kit_outputs ${kit}.zip ${freedos})
  set(kit_tools)
  if(HIRESGEN_ZIP)
    list(APPEND kit_tools -DZIP=${HIRESGEN_ZIP})
  else()
    message(STATUS "zip not found: CMake writes the DOS kit's zip files instead, with your user id "
                   "in them, so they differ from one builder to the next, and the release cannot be "
                   "made (apt-get install zip)")
  endif()
  if(HIRESGEN_MKFS_FAT AND HIRESGEN_MCOPY)
    list(APPEND kit_outputs ${kit}.img)
    list(APPEND kit_tools -DMKFS_FAT=${HIRESGEN_MKFS_FAT} -DMCOPY=${HIRESGEN_MCOPY})
  else()
    hiresgen_missing("mkfs.fat or mcopy not found: the DOS kit is made without its floppy image "
                     "(apt-get install dosfstools mtools)")
  endif()
  add_custom_command(
    OUTPUT ${kit_outputs}
    COMMAND ${CMAKE_COMMAND} -DCOM=${PROJECT_BINARY_DIR}/hiresgen.com -DTXT=${doc}/HIRESGEN.TXT
            -DSTAGE=${PROJECT_BINARY_DIR}/dist/stage -DKIT=${kit} -DEPOCH=${HIRESGEN_EPOCH} ${kit_tools}
            -DFREEDOS=${freedos} -DLSM=${doc}/HIRESGEN.LSM -DLICENSE=${doc}/LICENSE.TXT
            -P ${CMAKE_CURRENT_LIST_DIR}/dos_kit.cmake
    DEPENDS hiresgen_com ${PROJECT_BINARY_DIR}/hiresgen.com ${doc}/HIRESGEN.TXT ${doc}/HIRESGEN.LSM ${doc}/LICENSE.TXT
            ${CMAKE_CURRENT_LIST_DIR}/dos_kit.cmake ${CMAKE_CURRENT_LIST_DIR}/release_time.cmake
    COMMENT "Writing the DOS kit into build/dist")
  add_custom_target(dos-kit DEPENDS ${kit_outputs})
endif()

# cpack -G DEB in the build directory: build/hiresgen_VERSION_ARCH.deb.
set(CPACK_PACKAGE_NAME hiresgen)
set(CPACK_PACKAGE_VENDOR "the hiresgen authors")
set(CPACK_PACKAGE_CONTACT "hiresgen authors <hiresgen@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "derive VGA and VESA drivers from a DOS environment's EGA driver")
set(CPACK_PACKAGE_DESCRIPTION
"hiresgen makes two new display drivers for an old DOS graphical environment
from its EGA high-resolution driver (640x350): one for VGA 640x480 and one
for VESA 800x600. It also makes a second setup program that offers the two
new drivers, and copies the driver's two companion files under the new
names. Each derived file is its input with fixed byte patterns overwritten
by replacements of the same length; the input files are never modified.
.
The package also holds the DOS program, HIRESGEN.COM, with its manual, in
/usr/share/hiresgen, for copying to a DOS machine or an emulator's drive.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY hiresgen)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The package's directories are 755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A cross toolchain names its Debian architecture; else cpack asks dpkg.
if(HIRESGEN_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HIRESGEN_DEB_ARCHITECTURE})
endif()
# Read by cpack as it runs: a package made with cpack by hand is dated as
# the release's is, by the changelog's time, unless SOURCE_DATE_EPOCH is
# set for cpack itself.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(cpack_project_config
"if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${HIRESGEN_EPOCH})
endif()
")
find_program(HIRESGEN_SHLIBDEPS dpkg-shlibdeps)
if(HIRESGEN_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  if(NOT CMAKE_CROSSCOMPILING)
    hiresgen_missing("No dpkg-shlibdeps: the package's dependency is read from the program's symbol versions (apt-get install dpkg-dev)")
  endif()
  # dpkg-shlibdeps knows only the host's C library. The program loads on
  # any glibc that defines the newest symbol version it asks for, so that
  # version, read from the built program when cpack runs, is the minimum.
  if(CMAKE_READELF)
    set(HIRESGEN_READELF ${CMAKE_READELF})
  else()
    find_program(HIRESGEN_READELF NAMES readelf llvm-readelf REQUIRED)
  endif()
  string(APPEND cpack_project_config
"set(HIRESGEN_PROGRAM [[$<TARGET_FILE:hiresgen>]])
set(HIRESGEN_READELF [[${HIRESGEN_READELF}]])
include([[${CMAKE_CURRENT_LIST_DIR}/glibc_depends.cmake]])
")
endif()
file(GENERATE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "${cpack_project_config}")
include(CPack)

option(HIRESGEN_RELEASE "Add the target release: every artefact, for every architecture, in release/ of the build tree" OFF)
if(HIRESGEN_RELEASE)
  include(${CMAKE_CURRENT_LIST_DIR}/whole_release.cmake)
endif()
