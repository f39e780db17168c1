# Writes OUT, the README that the package and the tarball carry, from the
# source tree's README IN: a shipped README may link only to what is shipped,
# and none of the source tree is, so each link becomes its text (a link to a
# file of the tree, "`file` in the source tree") and a picture is left out;
# the word VERSION, where file names hold it, is the release's number.
#
#   cmake -DIN=README.md -DOUT=... -DVERSION=... -P users_readme.cmake
file(READ ${IN} text)
# A line that is a picture alone, with the blank line after it.
string(REGEX REPLACE "\n!\\[[^\n]*\\]\\([^\n)]*\\)\n\n" "\n" text "${text}")
string(REGEX REPLACE "!\\[([^]\n]*)\\]\\([^\n)]*\\)" "\\1" text "${text}")
string(REGEX MATCHALL "\\[[^]\n]*\\]\\([^\n)]*\\)" links "${text}")
foreach(link IN LISTS links)
  string(REGEX MATCH "^\\[(.*)\\]\\((.*)\\)$" parts "${link}")
  if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)  # [path](path): a file of the source tree
    set(plain "`${CMAKE_MATCH_1}` in the source tree")
  else()
    set(plain "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "${link}" "${plain}" text "${text}")
endforeach()
string(REGEX REPLACE "([-_`])VERSION([-_`])" "\\1${VERSION}\\2" text "${text}")
file(WRITE ${OUT} "${text}")
