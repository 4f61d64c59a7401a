# cmake -DKIND=gzip|text|manual|windows-manual|news|deb|zip -DIN=... -DOUT=... [-DGROFF=...] -P package-file.cmake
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
#           LF line ends;
#   deb     the Debian package IN, made by CPack, as the package OUT with its
#           Installed-Size counted as dpkg-gencontrol counts it (each file's
#           size in KiB, rounded up, and 1 for each folder); CPack adds up
#           the sizes that the file system gives the folders, which differ
#           from one kind of file system to another. dpkg-deb makes OUT
#           from IN's files, dated SOURCE_DATE_EPOCH;
#   zip     the folder IN, one folder holding the files to ship, as the zip
#           OUT: its files alone, in the order of their names, each dated
#           SOURCE_DATE_EPOCH (packaging/reproducibly.cmake), so that
#           the same files give the same zip.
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
elseif(KIND STREQUAL "deb")
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(FATAL_ERROR "package-file.cmake: the .deb needs SOURCE_DATE_EPOCH (packaging/reproducibly.cmake)")
  endif()
  set(root ${OUT}.d)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb --raw-extract ${IN} ${root} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_DIRECTORY ${root}/${entry} AND NOT IS_SYMLINK ${root}/${entry})
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE ${root}/${entry} bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()
  file(READ ${root}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE ${root}/DEBIAN/control "${control}")
  file(REMOVE ${OUT})
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${root} ${OUT}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
elseif(KIND STREQUAL "zip")
  if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    message(FATAL_ERROR "package-file.cmake: the zip needs SOURCE_DATE_EPOCH (packaging/reproducibly.cmake)")
  endif()
  # The file names, sorted: the order of a folder's listing is the file
  # system's.
  get_filename_component(parent ${IN} DIRECTORY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${parent} ${IN}/*)
  list(SORT files)
  # SOURCE_DATE_EPOCH set, cmake -E tar gives each entry that time as its
  # modification, access and change times (--mtime would set the first
  # alone).
  file(REMOVE ${OUT})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT} --format=zip -- ${files}
                  WORKING_DIRECTORY ${parent} COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "package-file.cmake: unknown KIND '${KIND}'")
endif()
