# The one time that every file in the release carries.

# date_to_epoch(VAR YYYY-MM-DD): seconds from 1970-01-01 to that day's
# midnight UTC (days from the civil date, counted in 400-year eras).
function(date_to_epoch var date)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "not a date YYYY-MM-DD: ${date}")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  if(m LESS_EQUAL 2)  # the year runs from March, so that February ends it
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR doy "(153 * ${m} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR seconds "(${era} * 146097 + ${doe} - 719468) * 86400")
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

# release_epoch(VAR DATE): the release time in seconds since 1970: the
# environment's SOURCE_DATE_EPOCH when it is set, else DATE's midnight UTC.
function(release_epoch var date)
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    date_to_epoch(epoch ${date})
  elseif("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '$ENV{SOURCE_DATE_EPOCH}'")
  endif()
  set(${var} ${epoch} PARENT_SCOPE)
endfunction()

# release_stamp(VAR), in a script given -DEPOCH=: sets SOURCE_DATE_EPOCH to
# EPOCH for every tool the script runs, and VAR to that time as touch -t's
# CCYYMMDDhhmm.ss in UTC.
function(release_stamp var)
  set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
  string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)  # the time SOURCE_DATE_EPOCH gives
  set(${var} ${stamp} PARENT_SCOPE)
endfunction()
