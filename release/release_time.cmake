# release_stamp(VAR), in a script given -DEPOCH=, the release time: sets
# SOURCE_DATE_EPOCH to EPOCH for every tool the script runs, and VAR to that
# time as touch -t's CCYYMMDDhhmm.ss in UTC.
function(release_stamp var)
  set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
  string(TIMESTAMP stamp "%Y%m%d%H%M.%S" UTC)  # the time SOURCE_DATE_EPOCH gives
  set(${var} ${stamp} PARENT_SCOPE)
endfunction()
