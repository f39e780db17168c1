# The target `release`: every artefact of the release, and SHA256SUMS, in
# release/ of the build tree (build-release/release with the release
# preset). The DOS kit and the amd64 package come from this tree; the
# static x86-64 program (musl) and the packages for the other Debian
# architectures each from a build of the project of its own, with its
# toolchain, in a directory of the build tree. Every package carries this
# tree's DOS program, the same bytes.
set(release_dir ${PROJECT_BINARY_DIR}/release)
# The Debian architectures of the release's packages, the one list of them:
# amd64 is this host's, each other one a cross build with its toolchain file.
set(architectures amd64 arm64 armhf i386)
set(cross_architectures ${architectures})
list(REMOVE_ITEM cross_architectures amd64)
set(static_name hiresgen-${PROJECT_VERSION}-linux-x86_64)

if(NOT HIRESGEN_DOS)
  message(FATAL_ERROR "The release carries the DOS program, which this toolchain cannot build")
endif()
if(NOT HIRESGEN_WEB)
  message(FATAL_ERROR "The release carries the web page, which needs clang++ that targets wasm32 and wasm-ld (apt-get install clang lld)")
endif()
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(FATAL_ERROR "The release is made on an x86-64 host: its native package is the amd64 one")
endif()
if(NOT (HIRESGEN_ZIP AND HIRESGEN_MKFS_FAT AND HIRESGEN_MCOPY))
  message(FATAL_ERROR "The release's DOS kit needs zip, mkfs.fat and mcopy (apt-get install zip dosfstools mtools)")
endif()
find_program(HIRESGEN_TAR NAMES tar gtar)
if(NOT HIRESGEN_TAR)
  message(FATAL_ERROR "The release needs GNU tar")
endif()

# A part's compiler is missing: say so now, not halfway through the build.
function(check_part_compiler toolchain)
  include(${toolchain})  # its settings end with this function
  find_program(compiler ${CMAKE_CXX_COMPILER} NO_CACHE)
  if(NOT compiler)
    string(REGEX REPLACE "-g\\+\\+$" "" triplet ${CMAKE_CXX_COMPILER})
    message(FATAL_ERROR "The release needs ${CMAKE_CXX_COMPILER} (apt-get install g++-${triplet})")
  endif()
endfunction()

# The builds of the parts share the machine: two at a time, two jobs each.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS release_parts=2)
# A part makes one program and runs no test, so the switch that lets no
# test skip does not reach it: its benchmarks and tests are not built, and
# it says nothing of the libraries they would need.
set(part_configure ${CMAKE_COMMAND} -E env --unset=HIRESGEN_REQUIRE_ALL
    ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -G ${CMAKE_GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHIRESGEN_BENCHMARKS=OFF -DHIRESGEN_DOS=OFF -DHIRESGEN_WEB=OFF
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR})
if(CMAKE_MAKE_PROGRAM)
  list(APPEND part_configure -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
endif()
set(com ${PROJECT_BINARY_DIR}/hiresgen.com)
set(release_scripts ${CMAKE_CURRENT_LIST_DIR})

add_custom_target(release-deb-amd64
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DOUT=${PROJECT_BINARY_DIR}/deb-amd64
          -DEPOCH=${HIRESGEN_EPOCH} -P ${release_scripts}/package_deb.cmake
  COMMENT "Packaging hiresgen for amd64" VERBATIM)
add_dependencies(release-deb-amd64 hiresgen docs hiresgen_com)
set(artefacts ${PROJECT_BINARY_DIR}/deb-amd64/hiresgen_${PROJECT_VERSION}_amd64.deb)

foreach(arch IN LISTS cross_architectures)
  check_part_compiler(${PROJECT_SOURCE_DIR}/cmake/toolchains/${arch}.cmake)
  set(part ${PROJECT_BINARY_DIR}/deb-${arch})
  add_custom_target(release-deb-${arch}
    COMMAND ${part_configure} -B ${part}/build
            --toolchain ${PROJECT_SOURCE_DIR}/cmake/toolchains/${arch}.cmake -DHIRESGEN_DOS_PROGRAM=${com}
    COMMAND ${CMAKE_COMMAND} --build ${part}/build --target hiresgen docs --parallel 2
    COMMAND ${CMAKE_COMMAND} -DBUILD=${part}/build -DOUT=${part}/package -DEPOCH=${HIRESGEN_EPOCH}
            -P ${release_scripts}/package_deb.cmake
    JOB_POOL release_parts
    COMMENT "Building and packaging hiresgen for ${arch}" VERBATIM)
  add_dependencies(release-deb-${arch} hiresgen_com)
  list(APPEND artefacts ${part}/package/hiresgen_${PROJECT_VERSION}_${arch}.deb)
endforeach()

# The tarball is the static program's install, the same install rules as
# the packages', as a tree to unpack under any prefix.
check_part_compiler(${release_scripts}/musl-x86_64.cmake)
set(part ${PROJECT_BINARY_DIR}/linux-x86_64)
add_custom_target(release-linux-x86_64
  COMMAND ${part_configure} -B ${part}/build --toolchain ${release_scripts}/musl-x86_64.cmake
          -DHIRESGEN_DOS_PROGRAM=${com} -DHIRESGEN_RELOCATABLE=ON
  COMMAND ${CMAKE_COMMAND} --build ${part}/build --target hiresgen docs --parallel 2
  COMMAND ${CMAKE_COMMAND} -DBUILD=${part}/build -DTAR=${HIRESGEN_TAR} -DGZIP=${HIRESGEN_GZIP}
          -DNAME=${static_name} -DOUT=${part}/tarball -DEPOCH=${HIRESGEN_EPOCH}
          -P ${release_scripts}/tarball.cmake
  JOB_POOL release_parts
  COMMENT "Building the static program with musl" VERBATIM)
add_dependencies(release-linux-x86_64 hiresgen_com)
list(APPEND artefacts ${part}/tarball/${static_name}.tar.gz)

# The web page under the release's name: the same bytes as build/hiresgen.html.
set(page_artefact ${PROJECT_BINARY_DIR}/dist/hiresgen-${PROJECT_VERSION}-web.html)
add_custom_command(
  OUTPUT ${page_artefact}
  COMMAND ${CMAKE_COMMAND} -E copy ${HIRESGEN_PAGE} ${page_artefact}
  DEPENDS ${HIRESGEN_PAGE}
  COMMENT "Naming the web page for the release" VERBATIM)
add_custom_target(release-page DEPENDS ${page_artefact})

list(APPEND artefacts ${kit}.zip ${kit}.img ${freedos} ${page_artefact})
string(REPLACE ";" "\n" artefact_lines "${artefacts}")
file(WRITE ${PROJECT_BINARY_DIR}/release-artefacts.txt "${artefact_lines}\n")
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -DLIST=${PROJECT_BINARY_DIR}/release-artefacts.txt -DDIR=${release_dir}
          -P ${release_scripts}/assemble.cmake
  COMMENT "Gathering the release into ${release_dir}" VERBATIM)
add_dependencies(release dos-kit release-deb-amd64 release-linux-x86_64 release-page)
foreach(arch IN LISTS cross_architectures)
  add_dependencies(release release-deb-${arch})
endforeach()

# The release's own checks, for the release workflow's test step.
string(REPLACE ";" " " architecture_words "${architectures}")
enable_testing()
add_test(NAME release_artefacts
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/release_test.sh ${release_dir} ${PROJECT_VERSION}
                 ${HIRESGEN_EPOCH} $<TARGET_FILE:hiresgen> ${PROJECT_BINARY_DIR}/sample "${architecture_words}")
set_tests_properties(release_artefacts PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
add_test(NAME release_dos_kit
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/dos_kit_test.sh
                 ${release_dir}/hiresgen-${PROJECT_VERSION}-dos ${com})
set_tests_properties(release_dos_kit PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME release_freedos_package
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/freedos_test.sh
                 ${release_dir}/hiresgen-${PROJECT_VERSION}-freedos.zip ${com} ${PROJECT_VERSION} ${HIRESGEN_DATE}
                 $<TARGET_FILE:hiresgen> ${PROJECT_BINARY_DIR}/sample ${PROJECT_SOURCE_DIR}/tests/dos/dosbox.conf)
set_tests_properties(release_freedos_package PROPERTIES SKIP_RETURN_CODE 77)
