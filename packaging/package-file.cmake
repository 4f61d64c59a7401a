# cmake -DKIND=gzip|text|manual|windows-manual -DIN=... -DOUT=... [-DGROFF=...] -P package-file.cmake
# Makes one file of a package from a file of the source tree:
#   gzip    compressed as Debian wants it (gzip -9n: no name, no time stamp,
#           so the package is the same from one build to the next);
#   text    with CR LF line ends, for Windows;
#   manual  the manual page rendered to plain text (no bold, no underline:
#           groff's overstrikes are left out), with CR LF line ends;
#   windows-manual  the same of the page's Windows form (register W set to
#           1: Windows paths, keys, shells and statuses).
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
  write_with_crlf("${text}")
else()
  message(FATAL_ERROR "package-file.cmake: unknown KIND '${KIND}'")
endif()
