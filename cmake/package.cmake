# The package target: cmake --build build --target package writes the
# release packages into the build folder:
#   brunavel_<version>_<arch>.deb  from a build of its own in <build>/deb,
#       configured with Debian's hardening flags (dpkg-buildflags: fortify,
#       stack protector, relro and now; PIE is the compiler's default);
#   brunavel-<version>-win64.zip  from the Windows build in <build>/windows,
#       where MinGW-w64 is installed (cmake/windows.cmake).
# Both are made by CPack (cmake/deb.cmake, cmake/zip.cmake).

if(WIN32 OR CMAKE_CROSSCOMPILING OR BRUNAVEL_DEB OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# package_unavailable(WHY): a package target that says what is missing.
function(package_unavailable why)
  add_custom_target(package
    COMMAND ${CMAKE_COMMAND} -E echo "The packages cannot be made: ${why}"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endfunction()

find_program(BRUNAVEL_DPKG_BUILDFLAGS dpkg-buildflags)
find_program(BRUNAVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(BRUNAVEL_DPKG dpkg)
if(NOT BRUNAVEL_DPKG_BUILDFLAGS OR NOT BRUNAVEL_DPKG_SHLIBDEPS OR NOT BRUNAVEL_DPKG)
  package_unavailable("dpkg-buildflags and dpkg-shlibdeps are missing (apt-get install dpkg-dev)")
  return()
endif()

# deb_buildflag(VARIABLE FLAG...): Debian's flags, all hardening on, as
# the build of a Debian package gets them.
function(deb_buildflags variable)
  set(flags)
  foreach(name IN LISTS ARGN)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${BRUNAVEL_DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND flags " ${value}")
  endforeach()
  string(STRIP "${flags}" flags)
  set(${variable} "${flags}" PARENT_SCOPE)
endfunction()
deb_buildflags(deb_cxxflags CPPFLAGS CXXFLAGS)
deb_buildflags(deb_ldflags LDFLAGS)
execute_process(COMMAND ${BRUNAVEL_DPKG} --print-architecture
                OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

include(ExternalProject)
set(deb_dir ${CMAKE_BINARY_DIR}/deb)
# Build type None: Debian's flags alone, as debhelper builds.
ExternalProject_Add(brunavel_deb
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${deb_dir}
  CMAKE_CACHE_ARGS
    -DCMAKE_BUILD_TYPE:STRING=None
    -DCMAKE_INSTALL_PREFIX:PATH=/usr
    -DCMAKE_CXX_FLAGS:STRING=${deb_cxxflags}
    -DCMAKE_EXE_LINKER_FLAGS:STRING=${deb_ldflags}
    -DBRUNAVEL_DEB:BOOL=ON
    -DBRUNAVEL_TESTS:BOOL=OFF
    -DBRUNAVEL_WINDOWS:BOOL=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  EXCLUDE_FROM_ALL ON)

set(deb_file brunavel_${PROJECT_VERSION}_${deb_arch}.deb)
set(package_commands
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${deb_dir}/CPackConfig.cmake -B ${deb_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${deb_dir}/${deb_file} ${CMAKE_BINARY_DIR})
set(package_depends brunavel_deb)
if(BRUNAVEL_WINDOWS_EXE)
  set(zip_file brunavel-${PROJECT_VERSION}-win64.zip)
  list(APPEND package_commands
    COMMAND ${CMAKE_COMMAND} --build ${BRUNAVEL_WINDOWS_DIR} --target zip_files
    COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${BRUNAVEL_WINDOWS_DIR}/CPackConfig.cmake -B ${BRUNAVEL_WINDOWS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${BRUNAVEL_WINDOWS_DIR}/${zip_file} ${CMAKE_BINARY_DIR})
  list(APPEND package_depends brunavel_windows)
else()
  message(STATUS "Windows zip: ${BRUNAVEL_WINDOWS_MISSING}: the package target makes the .deb only")
endif()
add_custom_target(package ${package_commands}
  COMMENT "Packages in ${CMAKE_BINARY_DIR}"
  VERBATIM)
add_dependencies(package ${package_depends})
