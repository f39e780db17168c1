# What a user takes home: the texts configured with the version, the install
# rules (the same for /usr/local and the Debian package), the DOS kit and
# the Debian package.
include(GNUInstallDirs)

set(HIRESGEN_DATE 2026-12-22)  # the release's date, as the man page shows it
file(READ ${PROJECT_SOURCE_DIR}/LICENSE HIRESGEN_LICENSE)
string(STRIP "${HIRESGEN_LICENSE}" HIRESGEN_LICENSE)
set(doc ${PROJECT_BINARY_DIR}/doc)
configure_file(doc/hiresgen.1.in ${doc}/hiresgen.1 @ONLY)
# The DOS manual is DOS text: CR LF line ends, the licence's lines too.
configure_file(doc/HIRESGEN.TXT.in ${doc}/HIRESGEN.TXT.lf @ONLY)
file(GENERATE OUTPUT ${doc}/HIRESGEN.TXT INPUT ${doc}/HIRESGEN.TXT.lf NEWLINE_STYLE CRLF)

# Debian wants the man page and changelog compressed, without a time stamp.
find_program(HIRESGEN_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${doc}/hiresgen.1.gz ${doc}/changelog.gz
  COMMAND ${HIRESGEN_GZIP} -9nc ${doc}/hiresgen.1 > ${doc}/hiresgen.1.gz
  COMMAND ${HIRESGEN_GZIP} -9nc ${PROJECT_SOURCE_DIR}/doc/changelog > ${doc}/changelog.gz
  DEPENDS ${doc}/hiresgen.1 ${PROJECT_SOURCE_DIR}/doc/changelog
  COMMENT "Compressing the man page and the changelog")
add_custom_target(docs ALL DEPENDS ${doc}/hiresgen.1.gz ${doc}/changelog.gz)

install(TARGETS hiresgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${doc}/hiresgen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/copyright ${doc}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(HIRESGEN_DOS)
  # For Linux users to hand the DOS program on.
  install(FILES ${PROJECT_BINARY_DIR}/hiresgen.com ${doc}/HIRESGEN.TXT
          DESTINATION ${CMAKE_INSTALL_DATADIR}/hiresgen)
endif()

# build/dist/hiresgen-VERSION-dos.zip and .img: HIRESGEN.COM and HIRESGEN.TXT,
# the image a 360 KB FAT12 floppy labelled HIRESGEN.
if(HIRESGEN_DOS)
  find_program(HIRESGEN_MKFS_FAT mkfs.fat PATHS /usr/sbin /sbin)
  find_program(HIRESGEN_MCOPY mcopy)
  set(kit ${PROJECT_BINARY_DIR}/dist/hiresgen-${PROJECT_VERSION}-dos)
  set(stage ${PROJECT_BINARY_DIR}/dist/stage)
  set(kit_outputs ${kit}.zip)
  set(image_commands)
  if(HIRESGEN_MKFS_FAT AND HIRESGEN_MCOPY)
    list(APPEND kit_outputs ${kit}.img)
    set(image_commands
      COMMAND ${CMAKE_COMMAND} -E rm -f ${kit}.img
      COMMAND ${HIRESGEN_MKFS_FAT} -C -n HIRESGEN -i 48524753 ${kit}.img 360
      COMMAND ${CMAKE_COMMAND} -E env MTOOLS_SKIP_CHECK=1
              ${HIRESGEN_MCOPY} -i ${kit}.img ${stage}/HIRESGEN.COM ${stage}/HIRESGEN.TXT ::)
  else()
    hiresgen_missing("mkfs.fat or mcopy not found: the DOS kit is made without its floppy image "
                     "(apt-get install dosfstools mtools)")
  endif()
  add_custom_command(
    OUTPUT ${kit_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/hiresgen.com ${stage}/HIRESGEN.COM
    COMMAND ${CMAKE_COMMAND} -E copy ${doc}/HIRESGEN.TXT ${stage}/HIRESGEN.TXT
    COMMAND ${CMAKE_COMMAND} -E rm -f ${kit}.zip
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            ${CMAKE_COMMAND} -E tar cf ${kit}.zip --format=zip HIRESGEN.COM HIRESGEN.TXT
    ${image_commands}
    DEPENDS hiresgen_com ${PROJECT_BINARY_DIR}/hiresgen.com ${doc}/HIRESGEN.TXT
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
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(HIRESGEN_SHLIBDEPS dpkg-shlibdeps)
if(HIRESGEN_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  hiresgen_missing("No dpkg-shlibdeps: the package's dependencies are fixed, not found (apt-get install dpkg-dev)")
  # The newest C library symbol the program uses is __libc_start_main@2.34.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
endif()
include(CPack)
