# What cmake --install puts where. By default: brunavel, its manual page
# and Readme.txt, the list of preserved metadata that the banner points to
# (doc/preserved-metadata.txt in the source tree).
# make-microdem, the tool that writes MicroDem test files, only with
# -DBRUNAVEL_INSTALL_TOOLS=ON.
#
# Two builds made by the package target (cmake/package.cmake) install
# otherwise, each with CPack beside it:
#   BRUNAVEL_DEB=ON  the Debian package, laid out as Debian wants it
#                    (cmake/deb.cmake);
#   the Windows build  the folder of the Windows zip (cmake/zip.cmake).

option(BRUNAVEL_INSTALL_TOOLS "Install make-microdem, the tool that writes MicroDem test files" OFF)
# BRUNAVEL_DEB: set by the package target for the build of its own that it
# makes the .deb from; no option of a user's build.
set(BRUNAVEL_PACKAGE_FILE ${CMAKE_CURRENT_LIST_DIR}/../packaging/package-file.cmake)
# Runs the command after it as a step of making the packages: dated by the
# last commit, in UTC and under umask 022 (packaging/reproducibly.cmake).
set(BRUNAVEL_REPRODUCIBLY ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DRELEASE_EPOCH=${BRUNAVEL_RELEASE_EPOCH}
                          -P ${CMAKE_CURRENT_LIST_DIR}/../packaging/reproducibly.cmake --)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/zip.cmake)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS brunavel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(BRUNAVEL_INSTALL_TOOLS)
  install(TARGETS make-microdem RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(BRUNAVEL_DEB)
  include(${CMAKE_CURRENT_LIST_DIR}/deb.cmake)
else()
  install(FILES ${PROJECT_BINARY_DIR}/brunavel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/preserved-metadata.txt DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME Readme.txt)
endif()
