# The Windows zip brunavel-<version>-win64.zip, made from the Windows
# build's install: one folder brunavel-<version>-win64 holding brunavel.exe,
# the text files with CR LF line ends (README.txt for Windows users;
# the manual page's Windows form as plain text in brunavel.txt;
# Preserved-metadata.txt, the list that the banner calls Readme.txt;
# LICENSE.txt, NEWS.txt) and the sample in samples/. The text files are
# made by the target zip_files, which the package target builds before it
# installs the folder and zips it (cmake/package.cmake): brunavel.txt
# needs groff.

set(zip_files ${PROJECT_BINARY_DIR}/zip-files)
find_program(BRUNAVEL_GROFF groff)

# zip_text(KIND SOURCE NAME): NAME in zip-files, made from SOURCE.
set(zip_texts)
function(zip_text kind source name)
  add_custom_command(OUTPUT ${zip_files}/${name}
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DIN=${source} -DOUT=${zip_files}/${name}
            -DGROFF=${BRUNAVEL_GROFF} -P ${BRUNAVEL_PACKAGE_FILE}
    DEPENDS ${source} ${BRUNAVEL_PACKAGE_FILE}
    VERBATIM)
  set(zip_texts ${zip_texts} ${zip_files}/${name} PARENT_SCOPE)
endfunction()
zip_text(text ${PROJECT_SOURCE_DIR}/doc/README.windows.txt README.txt)
zip_text(windows-manual ${PROJECT_BINARY_DIR}/brunavel.1 brunavel.txt)
zip_text(text ${PROJECT_SOURCE_DIR}/doc/Readme.txt Preserved-metadata.txt)
zip_text(text ${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
zip_text(text ${PROJECT_SOURCE_DIR}/NEWS.md NEWS.txt)
add_custom_target(zip_files DEPENDS ${zip_texts})

install(TARGETS brunavel RUNTIME DESTINATION .)
install(FILES ${zip_texts} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/samples/terrain-120x100.dem DESTINATION samples)
