# The version and the release date are the newest entry of doc/changelog, so
# that a release is made by adding an entry there and nowhere else. Included
# before project(), which takes HIRESGEN_VERSION; sets HIRESGEN_DATE (the
# entry's day, YYYY-MM-DD in UTC, as the man page shows it) and
# HIRESGEN_EPOCH, the time every file of the release is dated: the
# environment's SOURCE_DATE_EPOCH when it is set, else the entry's time.
# Read by CMake alone, so that configuring needs no Debian tool: the
# version is the first line's, the time the first " -- " trailer's.
set(hiresgen_changelog ${CMAKE_CURRENT_LIST_DIR}/../doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${hiresgen_changelog})

# hiresgen_read_changelog(): HIRESGEN_VERSION and hiresgen_changelog_time,
# the newest entry's time in seconds since 1970, or a message that says
# what in the file is wrong.
function(hiresgen_read_changelog)
  file(READ ${hiresgen_changelog} text)
  # "hiresgen (VERSION) DISTRIBUTION; urgency=..." heads the newest entry.
  if(NOT text MATCHES "^hiresgen \\(([^)\n]*)\\) ")
    message(FATAL_ERROR "doc/changelog: the first line is not 'hiresgen (VERSION) ...'")
  endif()
  set(version ${CMAKE_MATCH_1})
  # project() takes numbers only; a Debian revision has no place here.
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "doc/changelog: the newest version '${version}' is not N, N.N or N.N.N")
  endif()

  # " -- NAME <ADDRESS>  Day, DD Mon YYYY hh:mm:ss +hhmm" closes it, the
  # date as date -R writes it; the day of the week may be left out.
  if(NOT text MATCHES "\n -- [^\n]*>  ([^\n]*)\n")
    message(FATAL_ERROR "doc/changelog: the newest entry has no line ' -- NAME <ADDRESS>  DATE'")
  endif()
  set(stamp "${CMAKE_MATCH_1}")
  set(weekday "")
  if(stamp MATCHES "^([A-Z][a-z][a-z]), (.*)$")
    set(weekday ${CMAKE_MATCH_1})
    set(stamp "${CMAKE_MATCH_2}")
  endif()
  set(n "[0-9][0-9]")
  if(NOT stamp MATCHES "^([0-9]?[0-9]) ([A-Z][a-z][a-z]) (${n}${n}) (${n}):(${n}):(${n}) ([+-])(${n})(${n})$")
    message(FATAL_ERROR "doc/changelog: the newest entry's date '${stamp}' is not 'Day, DD Mon YYYY hh:mm:ss +hhmm'")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(month_name ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(hour ${CMAKE_MATCH_4})
  set(minute ${CMAKE_MATCH_5})
  set(second ${CMAKE_MATCH_6})
  set(offset_hour ${CMAKE_MATCH_8})
  set(offset_minute ${CMAKE_MATCH_9})
  math(EXPR clock "${hour} * 3600 + ${minute} * 60 + ${second}")
  math(EXPR offset "${CMAKE_MATCH_7}(${offset_hour} * 3600 + ${offset_minute} * 60)")

  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  set(february 28)
  math(EXPR by4 "${year} % 4")
  math(EXPR by100 "${year} % 100")
  math(EXPR by400 "${year} % 400")
  if(by400 EQUAL 0 OR (by4 EQUAL 0 AND NOT by100 EQUAL 0))
    set(february 29)
  endif()
  set(lengths 31 ${february} 31 30 31 30 31 31 30 31 30 31)
  set(month_days 0)
  if(month GREATER_EQUAL 0)
    list(GET lengths ${month} month_days)
  endif()
  if(year LESS 1970 OR day LESS 1 OR day GREATER month_days OR hour GREATER 23 OR minute GREATER 59
     OR second GREATER 59 OR offset_hour GREATER 23 OR offset_minute GREATER 59)
    message(FATAL_ERROR "doc/changelog: the newest entry's time '${stamp}' is not a time from 1970 on")
  endif()

  # Days since 1970-01-01, counting years from March so that February's
  # leap day ends a year.
  math(EXPR m "${month} + 1")
  set(y ${year})
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR days "${y} / 400 * 146097 + ${y} % 400 * 365 + ${y} % 400 / 4 - ${y} % 400 / 100
                  + (153 * ((${m} + 9) % 12) + 2) / 5 + ${day} - 1 - 719468")
  if(NOT weekday STREQUAL "")
    set(weekdays Thu Fri Sat Sun Mon Tue Wed)  # from 1970-01-01, a Thursday
    math(EXPR index "${days} % 7")
    list(GET weekdays ${index} actual)
    if(NOT weekday STREQUAL actual)
      message(FATAL_ERROR "doc/changelog: the newest entry is dated ${weekday}, ${stamp}, which is a ${actual}")
    endif()
  endif()
  math(EXPR time "${days} * 86400 + ${clock} - ${offset}")
  set(HIRESGEN_VERSION ${version} PARENT_SCOPE)
  set(hiresgen_changelog_time ${time} PARENT_SCOPE)
endfunction()
hiresgen_read_changelog()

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
