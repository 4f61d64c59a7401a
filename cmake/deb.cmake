# The Debian package brunavel_<version>_<arch>.deb, laid out as Debian
# wants it: the program in /usr/bin, stripped; the manual page and the
# changelog compressed with gzip -9n; the licence as a machine-readable
# copyright file; Depends computed by dpkg-shlibdeps. The package target
# configures this build with Debian's hardening flags (dpkg-buildflags).

set(BRUNAVEL_MAINTAINER "the brunavel developers <brunavel@example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")

set(deb_files ${PROJECT_BINARY_DIR}/deb-files)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${deb_files}/changelog @ONLY)

# deb_gzip(SOURCE NAME): NAME.gz in deb-files, compressed from SOURCE.
set(deb_compressed)
function(deb_gzip source name)
  add_custom_command(OUTPUT ${deb_files}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -DKIND=gzip -DIN=${source} -DOUT=${deb_files}/${name}.gz -P ${BRUNAVEL_PACKAGE_FILE}
    DEPENDS ${source} ${BRUNAVEL_PACKAGE_FILE}
    VERBATIM)
  set(deb_compressed ${deb_compressed} ${deb_files}/${name}.gz PARENT_SCOPE)
endfunction()
deb_gzip(${PROJECT_BINARY_DIR}/brunavel.1 brunavel.1)
deb_gzip(${deb_files}/changelog changelog)
deb_gzip(${PROJECT_SOURCE_DIR}/NEWS.md NEWS)
add_custom_target(deb_files ALL DEPENDS ${deb_compressed})

install(FILES ${deb_files}/brunavel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Readme.txt, the name the banner gives the list of preserved metadata.
install(FILES ${PROJECT_SOURCE_DIR}/doc/preserved-metadata.txt DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME Readme.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${deb_files}/changelog.gz
              ${deb_files}/NEWS.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brunavel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${BRUNAVEL_SUMMARY})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"brunavel converts one elevation grid from the native binary DEM file of
the MicroDem GIS program into a USGS native DEM file, which GDAL and other
GIS programs read: a Type A header, one Type B profile for each grid column
and a Type C accuracy record. It asks for the two file names on the
console, or reads them from a pipe; the manual page gives the output's
conventions.")
set(CPACK_PACKAGE_CONTACT ${BRUNAVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRUNAVEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross-built package is of the architecture it was built for, not of
# the build machine's (the package target sets it).
if(BRUNAVEL_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BRUNAVEL_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Whatever the umask of the build: directories 0755, as Debian wants.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
