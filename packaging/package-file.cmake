# cmake -DKIND=gzip|text|manual|windows-manual|news -DIN=... -DOUT=... [-DGROFF=...] -P package-file.cmake
# Makes one file of a package from a file of the source tree:
#   gzip    compressed as Debian wants it (gzip -9n: no name, no time stamp,
#           so the package is the same from one build to the next);
#   text    with CR LF line ends, for Windows;
#   manual  the manual page rendered to plain text (no bold, no underline:
#           groff's overstrikes are left out), with CR LF line ends;
#   windows-manual  the same of the page's Windows form (register W set to
#           1: Windows paths, keys, shells and statuses), read as a text
#           file: without the page's header and footer lines;
#   news    NEWS.md as plain text, of the released versions alone (the
#           sections headed by a version number; not "Unreleased"), with CR
#           LF line ends.
cmake_minimum_required(VERSION 3.25)

function(write_with_crlf text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT} "${text}")
endfunction()

if(KIND STREQUAL "gzip")
  execute_process(COMMAND gzip -9nc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${IN} failed (apt-get install gzip)")
  endif()
elseif(KIND STREQUAL "text")
  file(READ ${IN} text)
  write_with_crlf("${text}")
elseif(KIND STREQUAL "manual" OR KIND STREQUAL "windows-manual")
  set(form -rW0)
  if(KIND STREQUAL "windows-manual")
    set(form -rW1)
  endif()
  if(NOT GROFF)
    message(FATAL_ERROR "groff is missing (apt-get install groff-base): ${OUT} cannot be rendered")
  endif()
  # -P-cbou: no escape sequences, and plain letters for bold and underline.
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${form} ${IN}
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE failed)
  if(failed OR warnings)
    message(FATAL_ERROR "groff could not render ${IN}: ${warnings}")
  endif()
  if(KIND STREQUAL "windows-manual")
    # The header is the first line (BRUNAVEL(1) User Commands BRUNAVEL(1)),
    # the footer the last; blank lines part them from the text.
    if(NOT text MATCHES "^[A-Z]+\\([0-9]\\)[^\n]*\n\n+(.*[^\n])\n\n+[^\n]*[A-Z]+\\([0-9]\\)\n$")
      message(FATAL_ERROR "${IN} rendered without the header and footer lines of a page")
    endif()
    set(text "${CMAKE_MATCH_1}\n")
  endif()
  write_with_crlf("${text}")
elseif(KIND STREQUAL "news")
  file(STRINGS ${IN} lines)
  set(text "")
  set(keep ON)
  foreach(line IN LISTS lines)
    if(line MATCHES "^## (.*)")
      set(heading "${CMAKE_MATCH_1}")
      set(keep OFF)
      if(heading MATCHES "^[0-9]+\\.[0-9]+")
        set(keep ON)
      endif()
      set(underline "-")
    elseif(line MATCHES "^# (.*)")
      set(heading "${CMAKE_MATCH_1}")
      set(underline "=")
    else()
      set(heading "")
    endif()
    if(NOT keep)
      continue()
    endif()
    # Markdown's marks for strong text and code are left out.
    string(REPLACE "**" "" line "${line}")
    string(REPLACE "`" "" line "${line}")
    if(heading)
      string(REPLACE "**" "" heading "${heading}")
      string(REPLACE "`" "" heading "${heading}")
      string(LENGTH "${heading}" length)
      string(REPEAT "${underline}" ${length} rule)
      string(APPEND text "${heading}\n${rule}\n")
    else()
      string(APPEND text "${line}\n")
    endif()
  endforeach()
  write_with_crlf("${text}")
else()
  message(FATAL_ERROR "package-file.cmake: unknown KIND '${KIND}'")
endif()
