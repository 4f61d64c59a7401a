# The Windows zip brunavel-<version>-win64.zip, made from the Windows
# build's install: one folder brunavel-<version>-win64 holding brunavel.exe,
# the text files with CR LF line ends (README.txt for Windows users;
# the manual page's Windows form as plain text in brunavel.txt;
# Preserved-metadata.txt, the list that the banner calls Readme.txt;
# LICENSE.txt; NEWS.txt, the news of the released versions as plain text)
# and the sample in samples/. The text files are made by the target
# zip_files, part of the build where groff is installed (brunavel.txt
# needs it). This build's target package writes the zip into the build
# folder; the native build's package target (cmake/package.cmake) has it
# made so and copies it up. The same bytes from one build to the next,
# wherever and whenever it is made.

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
zip_text(text ${PROJECT_SOURCE_DIR}/doc/preserved-metadata.txt Preserved-metadata.txt)
zip_text(text ${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
zip_text(news ${PROJECT_SOURCE_DIR}/NEWS.md NEWS.txt)
if(BRUNAVEL_GROFF)
  add_custom_target(zip_files ALL DEPENDS ${zip_texts})
else()
  set(no_groff "groff is missing (apt-get install groff-base): the zip's brunavel.txt cannot be rendered")
  message(STATUS "Windows zip: ${no_groff}")
  add_custom_target(zip_files COMMAND ${CMAKE_COMMAND} -E echo "${no_groff}" COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
  install(CODE "message(FATAL_ERROR \"${no_groff}\")")
endif()

install(TARGETS brunavel RUNTIME DESTINATION .)
install(FILES ${zip_texts} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/samples/terrain-120x100.dem DESTINATION samples)

# The zip's folder installed afresh, stripped (strip dates the .exe's
# header), then zipped, each step dated by the last commit
# (packaging/reproducibly.cmake); under fakeroot, as a zip holds the owner
# of each file, and that is root's whoever builds.
find_program(BRUNAVEL_FAKEROOT fakeroot)
set(fakeroot ${BRUNAVEL_FAKEROOT})
if(NOT BRUNAVEL_FAKEROOT)
  set(fakeroot)
  message(STATUS "Windows zip: fakeroot is missing (apt-get install fakeroot): the zip names the builder as the "
                 "owner of its files, and differs from a zip that another user makes")
endif()
set(zip_top brunavel-${PROJECT_VERSION}-win64)
set(zip_folder ${PROJECT_BINARY_DIR}/zip/${zip_top})
add_custom_target(package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/zip
  COMMAND ${BRUNAVEL_REPRODUCIBLY} ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${zip_folder} --strip
  COMMAND ${BRUNAVEL_REPRODUCIBLY} ${fakeroot} ${CMAKE_COMMAND} -DKIND=zip -DIN=${zip_folder}
          -DOUT=${PROJECT_BINARY_DIR}/${zip_top}.zip -P ${BRUNAVEL_PACKAGE_FILE}
  COMMENT "The Windows zip ${PROJECT_BINARY_DIR}/${zip_top}.zip"
  VERBATIM)
add_dependencies(package brunavel zip_files)
