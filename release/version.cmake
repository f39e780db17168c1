# The version and the release date are the newest entry of doc/changelog, so
# that a release is made by adding an entry there and nowhere else. Included
# before project(), which takes HIRESGEN_VERSION; sets HIRESGEN_DATE (the
# entry's day, YYYY-MM-DD in UTC, as the man page shows it) and
# HIRESGEN_EPOCH, the time every file of the release is dated: the
# environment's SOURCE_DATE_EPOCH when it is set, else the entry's time.
set(hiresgen_changelog ${CMAKE_CURRENT_LIST_DIR}/../doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${hiresgen_changelog})
find_program(HIRESGEN_PARSECHANGELOG dpkg-parsechangelog)
if(NOT HIRESGEN_PARSECHANGELOG)
  message(FATAL_ERROR "dpkg-parsechangelog not found: the version is read from doc/changelog (apt-get install dpkg-dev)")
endif()

function(hiresgen_changelog_field var field)
  execute_process(COMMAND ${HIRESGEN_PARSECHANGELOG} -l ${hiresgen_changelog} -S ${field}
                  OUTPUT_VARIABLE value ERROR_VARIABLE error RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR value STREQUAL "")
    message(FATAL_ERROR "dpkg-parsechangelog cannot read ${field} from doc/changelog: ${error}")
  endif()
  set(${var} ${value} PARENT_SCOPE)
endfunction()

hiresgen_changelog_field(HIRESGEN_VERSION Version)
# project() takes numbers only; a Debian revision has no place here.
if(NOT HIRESGEN_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "doc/changelog's newest version '${HIRESGEN_VERSION}' is not N, N.N or N.N.N")
endif()
hiresgen_changelog_field(hiresgen_changelog_time Timestamp)

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set: the day of the
# entry's time, whatever the environment says.
set(hiresgen_outer_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${hiresgen_changelog_time})
string(TIMESTAMP HIRESGEN_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${hiresgen_outer_epoch}")

if(hiresgen_outer_epoch STREQUAL "")
  set(HIRESGEN_EPOCH ${hiresgen_changelog_time})
elseif(hiresgen_outer_epoch MATCHES "^[0-9]+$")
  set(HIRESGEN_EPOCH ${hiresgen_outer_epoch})
else()
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '${hiresgen_outer_epoch}'")
endif()
