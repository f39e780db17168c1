# Gathers the artefacts listed in LIST, one path a line, into a fresh DIR,
# and writes DIR/SHA256SUMS for `sha256sum -c SHA256SUMS`.
#
#   cmake -DLIST=... -DDIR=... -P assemble.cmake
file(STRINGS ${LIST} artefacts ENCODING UTF-8)  # the paths may hold non-ASCII letters
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(names)
foreach(path IN LISTS artefacts)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "the release lacks ${path}")
  endif()
  get_filename_component(name ${path} NAME)
  file(COPY_FILE ${path} ${DIR}/${name})
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${DIR}/${name} sum)
  file(SIZE ${DIR}/${name} size)
  string(APPEND sums "${sum}  ${name}\n")
  message(STATUS "${name}  ${size} bytes")
endforeach()
file(WRITE ${DIR}/SHA256SUMS "${sums}")
message(STATUS "The release is in ${DIR}; SHA256SUMS:\n${sums}")
