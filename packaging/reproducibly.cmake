# cmake -DSOURCE=DIR -DRELEASE_EPOCH=SECONDS -P reproducibly.cmake -- COMMAND...
# runs a step of making the packages so that what it makes does not
# depend on when, where, in which time zone or under which umask it runs:
#   SOURCE_DATE_EPOCH in its environment, the time in seconds since 1970
#       that CPack, strip and the zip date every entry and header with:
#       the caller's SOURCE_DATE_EPOCH where one is set; else the time of
#       the last commit where DIR is the top of a git checkout; else
#       RELEASE_EPOCH, the release's day;
#   TZ=UTC, as a zip's entries hold their time in local time too;
#   umask 022, as CPack gives the members of a .deb the modes of the files
#       it writes.
cmake_minimum_required(VERSION 3.25)

set(command)
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(take)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(take ON)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "reproducibly.cmake: no command after --")
endif()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  set(epoch ${RELEASE_EPOCH})
  find_program(git git)
  if(git)
    execute_process(COMMAND ${git} -C ${SOURCE} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    file(REAL_PATH "${SOURCE}" source)
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${git} -C ${SOURCE} log -1 --format=%ct
                      OUTPUT_VARIABLE committed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(committed MATCHES "^[0-9]+$")
        set(epoch ${committed})
      endif()
    endif()
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} UTC)
execute_process(COMMAND sh -c "umask 022 && exec \"$@\"" sh ${command} COMMAND_ERROR_IS_FATAL ANY)
