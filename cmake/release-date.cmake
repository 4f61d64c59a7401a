# The day of the release, BRUNAVEL_RELEASE_DATE (YYYY-MM-DD, beside the
# version), in the two forms the packages take it:
#   BRUNAVEL_RELEASE_EPOCH  noon UTC of that day in seconds since 1970, the
#       time stamp of the packages' files where the source tree is no git
#       checkout (packaging/reproducibly.cmake);
#   BRUNAVEL_RELEASE_CHANGELOG_DATE  the same time as a Debian changelog
#       entry gives it: "Wed, 23 Dec 2026 12:00:00 +0000".
# Computed here, in English whatever the locale, so that the date is
# written once and its weekday cannot be wrong.

block(SCOPE_FOR VARIABLES PROPAGATE BRUNAVEL_RELEASE_EPOCH BRUNAVEL_RELEASE_CHANGELOG_DATE)
  if(NOT BRUNAVEL_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "BRUNAVEL_RELEASE_DATE '${BRUNAVEL_RELEASE_DATE}' is not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(day_text ${CMAKE_MATCH_3})
  # Leading zeros off: math() reads 08 as octal.
  string(REGEX REPLACE "^0" "" month "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "^0" "" day "${day_text}")

  # Days since 1970-01-01 in the proleptic Gregorian calendar, counted in
  # years that begin on 1 March, so that the leap day ends a year.
  set(march_year ${year})
  if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
  endif()
  math(EXPR days "${march_year} * 365 + ${march_year} / 4 - ${march_year} / 100 + ${march_year} / 400
                  + (153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR BRUNAVEL_RELEASE_EPOCH "${days} * 86400 + 43200")

  # 1970-01-01 was a Thursday.
  math(EXPR weekday "(${days} + 4) % 7")
  math(EXPR month_index "${month} - 1")
  set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekday_names ${weekday} weekday_name)
  list(GET month_names ${month_index} month_name)
  set(BRUNAVEL_RELEASE_CHANGELOG_DATE
      "${weekday_name}, ${day_text} ${month_name} ${year} 12:00:00 +0000")
endblock()
