# Writes OUT, the README that the package and the tarball carry, from the
# source tree's README IN. Its readers have the release, not the sources:
# the "From source" section goes, and so does every paragraph that links to
# doc/DEVELOPING.md. A shipped README may link only to what is shipped, and
# none of the source tree is, so each other link becomes its text (a link
# to a file of the tree, the file's name) and a picture is left out; the
# word VERSION, where file names and the version's line hold it, is the
# release's number; and the licence is named as it ships.
#
#   cmake -DIN=README.md -DOUT=... -DVERSION=... -P users_readme.cmake
file(READ ${IN} text)

# From "### From source" to the next heading of the level above it.
string(FIND "${text}" "\n### From source\n" start)
if(start GREATER_EQUAL 0)
  math(EXPR after "${start} + 1")
  string(SUBSTRING "${text}" ${after} -1 rest)
  string(FIND "${rest}" "\n## " length)
  if(length LESS 0)
    message(FATAL_ERROR "${IN}: no section follows \"From source\"")
  endif()
  string(SUBSTRING "${text}" 0 ${start} before)
  string(SUBSTRING "${rest}" ${length} -1 rest)
  string(CONCAT text "${before}" "${rest}")
endif()

# Each paragraph, the text between blank lines, that links to the
# developers' document.
string(FIND "${text}" "](doc/DEVELOPING.md" at)
while(at GREATER_EQUAL 0)
  string(SUBSTRING "${text}" 0 ${at} before)
  string(FIND "${before}" "\n\n" start REVERSE)
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "\n\n" end)
  if(start LESS 0)
    message(FATAL_ERROR "${IN}: the first paragraph links to doc/DEVELOPING.md")
  endif()
  string(SUBSTRING "${text}" 0 ${start} before)
  if(end LESS 0)  # the last paragraph
    set(rest "\n")
  else()
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  string(CONCAT text "${before}" "${rest}")
  string(FIND "${text}" "](doc/DEVELOPING.md" at)
endwhile()

# A line that is a picture alone, with the blank line after it.
string(REGEX REPLACE "\n!\\[[^\n]*\\]\\([^\n)]*\\)\n\n" "\n" text "${text}")
string(REGEX REPLACE "!\\[([^]\n]*)\\]\\([^\n)]*\\)" "\\1" text "${text}")
string(REGEX MATCHALL "\\[[^]\n]*\\]\\([^\n)]*\\)" links "${text}")
foreach(link IN LISTS links)
  string(REGEX MATCH "^\\[(.*)\\]\\((.*)\\)$" parts "${link}")
  if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)  # [path](path): a file of the source tree
    set(plain "`${CMAKE_MATCH_1}`")
  else()
    set(plain "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "${link}" "${plain}" text "${text}")
endforeach()
string(REGEX REPLACE "([-_` ])VERSION([-_`])" "\\1${VERSION}\\2" text "${text}")
# The licence ships as the Debian copyright file beside this README.
string(REPLACE "see `LICENSE`" "see `copyright`, beside this file" text "${text}")
file(WRITE ${OUT} "${text}")
