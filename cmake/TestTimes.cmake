# Every time limit of the tests is a multiple of one whole number, so that a
# slow or busy machine passes them as a fast one does: TAMBERLYX_TIME_SCALE
# from the environment, else 1 on a machine of 8 processors or more and
# 8 / processors (rounded up) on fewer (the processors this process may use).
# ctest's limits come from tamberlyx_seconds; the end-to-end harnesses get
# the scale in their environment and multiply each of their waits by it.
if(DEFINED ENV{TAMBERLYX_TIME_SCALE})
  set(TAMBERLYX_TIME_SCALE "$ENV{TAMBERLYX_TIME_SCALE}")
  if(NOT TAMBERLYX_TIME_SCALE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "TAMBERLYX_TIME_SCALE must be a whole number from 1 up, not '${TAMBERLYX_TIME_SCALE}'")
  endif()
else()
  include(ProcessorCount)
  ProcessorCount(tamberlyx_processors)
  if(tamberlyx_processors GREATER_EQUAL 8 OR tamberlyx_processors LESS 1)
    set(TAMBERLYX_TIME_SCALE 1)
  else()
    math(EXPR TAMBERLYX_TIME_SCALE "(8 + ${tamberlyx_processors} - 1) / ${tamberlyx_processors}")
  endif()
endif()
message(STATUS "Test time limits scaled by ${TAMBERLYX_TIME_SCALE}")

# Sets `variable` to `seconds` on a fast machine, scaled for this one.
function(tamberlyx_seconds variable seconds)
  math(EXPR scaled "${seconds} * ${TAMBERLYX_TIME_SCALE}")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()
