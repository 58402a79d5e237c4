# The changelog's first entry, in Debian's form, is the release: its first
# line names the version, "wordtools (1.0.0) unstable; urgency=medium",
# which must be the project's (the version is written in project() alone,
# and a new one needs an entry of its own); its last line gives the date,
# written there alone: " -- NAME <EMAIL>  Wed, 30 Dec 2026 00:00:00 +0000".
# read_changelog(CHANGELOG) checks the version, and sets from the date:
#   WORDTOOLS_RELEASE_DATE   the date as written, YYYY-MM-DD (man pages, LSM);
#   WORDTOOLS_RELEASE_EPOCH  the moment in seconds since 1970-01-01 UTC, the
#                            packages' SOURCE_DATE_EPOCH unless one is given.
function(read_changelog changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} first_line LIMIT_COUNT 1)
  if(NOT first_line MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
    message(FATAL_ERROR "${changelog}: the first line is no entry's \"${PROJECT_NAME} (VERSION) ...\"")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${changelog}: the first entry is of version ${CMAKE_MATCH_1}, but project() in "
      "CMakeLists.txt gives ${PROJECT_VERSION}: a new version needs an entry of its own at the top")
  endif()
  file(STRINGS ${changelog} signatures REGEX "^ -- " LIMIT_COUNT 1)
  set(date "([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])")
  set(time "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])")
  if(NOT signatures MATCHES "^ -- [^<]+ <[^>]+>  [A-Z][a-z][a-z], ${date} ${time}$")
    message(FATAL_ERROR "${changelog}: the first entry ends in no line \" -- NAME <EMAIL>  DATE\" with a date such as \"Wed, 30 Dec 2026 00:00:00 +0000\"")
  endif()
  set(group 0)
  foreach(part IN ITEMS day month_name year hour minute second zone_sign zone_hours zone_minutes)
    math(EXPR group "${group} + 1")
    set(${part} ${CMAKE_MATCH_${group}})
  endforeach()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  if(month EQUAL -1)
    message(FATAL_ERROR "${changelog}: no month is called ${month_name}")
  endif()
  math(EXPR month "${month} + 1")

  # Days since 1970-01-01 of the civil date, counted in eras of 400 years
  # that begin on 1 March, so that a leap day is the last day of its year.
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
    math(EXPR month_from_march "${month} + 9")
  else()
    set(y ${year})
    math(EXPR month_from_march "${month} - 3")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR year_of_era "${y} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second}
    - (${zone_sign}1) * (${zone_hours} * 3600 + ${zone_minutes} * 60)")

  string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
  string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
  set(WORDTOOLS_RELEASE_DATE ${year}-${month}-${day} PARENT_SCOPE)
  set(WORDTOOLS_RELEASE_EPOCH ${epoch} PARENT_SCOPE)
endfunction()
