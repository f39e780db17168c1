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

# release_time(EPOCH_VAR STAMP_VAR), in a script given -DEPOCH=: the time as
# seconds, SOURCE_DATE_EPOCH when the environment sets it and else EPOCH,
# and as touch -t's CCYYMMDDhhmm.ss in UTC. SOURCE_DATE_EPOCH is then set for
# every tool the script runs.
function(release_time epoch_var stamp_var)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    set(epoch "${EPOCH}")
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: '${epoch}'")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)  # of SOURCE_DATE_EPOCH
  set(${epoch_var} ${epoch} PARENT_SCOPE)
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()
