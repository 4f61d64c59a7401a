# The package target: cmake --build build --target package writes the
# release packages into the build folder:
#   brunavel_<version>_<arch>.deb  from a build of its own in <build>/deb-<arch>,
#       configured with Debian's hardening flags (dpkg-buildflags: fortify,
#       stack protector, relro and now; PIE is the compiler's default);
#       and brunavel_<version>_arm64.deb and _armhf.deb too, cross-built,
#       where the cross compiler and libraries of each are installed;
#   brunavel-<version>-win64.zip  from the Windows build in <build>/windows,
#       where MinGW-w64 is installed (cmake/windows.cmake).
# The .deb files are made by CPack (cmake/deb.cmake), the zip from the
# Windows build's install (cmake/zip.cmake); both are the same bytes from
# one build to the next, wherever and whenever it is made.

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
find_program(BRUNAVEL_DPKG_ARCHITECTURE dpkg-architecture)
find_program(BRUNAVEL_DPKG dpkg)
if(NOT BRUNAVEL_DPKG_BUILDFLAGS OR NOT BRUNAVEL_DPKG_SHLIBDEPS OR NOT BRUNAVEL_DPKG_ARCHITECTURE OR NOT BRUNAVEL_DPKG)
  package_unavailable("dpkg-buildflags, dpkg-shlibdeps or dpkg-architecture is missing (apt-get install dpkg-dev)")
  return()
endif()

# deb_buildflag(VARIABLE ARCH FLAG...): Debian's flags for the
# architecture ARCH, all hardening on, as the build of a Debian package
# gets them.
function(deb_buildflags variable arch)
  set(flags)
  foreach(name IN LISTS ARGN)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=${arch}
              ${BRUNAVEL_DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND flags " ${value}")
  endforeach()
  string(STRIP "${flags}" flags)
  set(${variable} "${flags}" PARENT_SCOPE)
endfunction()
execute_process(COMMAND ${BRUNAVEL_DPKG} --print-architecture
                OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

include(ExternalProject)
set(package_commands)
set(package_depends)
# deb_package(ARCH [TOOLCHAIN]): brunavel_<version>_ARCH.deb, from a build
# of its own in <build>/deb-ARCH, cross-built with the toolchain file
# TOOLCHAIN when given. Build type None: Debian's flags alone, as debhelper
# builds.
function(deb_package arch)
  deb_buildflags(cxxflags ${arch} CPPFLAGS CXXFLAGS)
  deb_buildflags(ldflags ${arch} LDFLAGS)
  set(cross)
  if(ARGC GREATER 1)
    set(cross -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${ARGV1} -DBRUNAVEL_DEB_ARCH:STRING=${arch})
  endif()
  set(dir ${CMAKE_BINARY_DIR}/deb-${arch})
  # dpkg-buildflags maps the source folder away; the build folder too, as
  # the build ID is taken before the debugging sections, which name it,
  # are stripped.
  string(APPEND cxxflags " -ffile-prefix-map=${dir}=.")
  ExternalProject_Add(brunavel_deb_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_CACHE_ARGS
      -DCMAKE_BUILD_TYPE:STRING=None
      -DCMAKE_INSTALL_PREFIX:PATH=/usr
      -DCMAKE_CXX_FLAGS:STRING=${cxxflags}
      -DCMAKE_EXE_LINKER_FLAGS:STRING=${ldflags}
      -DBRUNAVEL_DEB:BOOL=ON
      -DBRUNAVEL_TESTS:BOOL=OFF
      -DBRUNAVEL_WINDOWS:BOOL=OFF
      ${cross}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    EXCLUDE_FROM_ALL ON)
  set(file brunavel_${PROJECT_VERSION}_${arch}.deb)
  set(package_commands ${package_commands}
    COMMAND ${BRUNAVEL_REPRODUCIBLY} ${CMAKE_CPACK_COMMAND} -G DEB --config ${dir}/CPackConfig.cmake -B ${dir}
    COMMAND ${BRUNAVEL_REPRODUCIBLY} ${CMAKE_COMMAND} -DKIND=deb -DIN=${dir}/${file} -DOUT=${CMAKE_BINARY_DIR}/${file}
            -P ${BRUNAVEL_PACKAGE_FILE}
    PARENT_SCOPE)
  set(package_depends ${package_depends} brunavel_deb_${arch} PARENT_SCOPE)
endfunction()

deb_package(${deb_arch})
# The packages of the ARM boards: arm64 (Raspberry Pi OS 64-bit, Debian
# and Ubuntu on arm64) and armhf (Raspberry Pi OS 32-bit), each where its
# cross compiler and its libedit are installed (tools/setup-debian
# --cross).
foreach(arch arm64 armhf)
  if(arch STREQUAL deb_arch)
    continue()
  endif()
  execute_process(COMMAND ${BRUNAVEL_DPKG_ARCHITECTURE} -a ${arch} -qDEB_HOST_MULTIARCH
                  OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  find_program(BRUNAVEL_${arch}_CXX ${triplet}-g++)
  find_file(BRUNAVEL_${arch}_LIBEDIT libedit.so PATHS /usr/lib/${triplet} NO_DEFAULT_PATH)
  if(BRUNAVEL_${arch}_CXX AND BRUNAVEL_${arch}_LIBEDIT)
    deb_package(${arch} ${PROJECT_SOURCE_DIR}/cmake/cross-${arch}.cmake)
  else()
    message(STATUS "${arch} package: the ${arch} cross compiler or libedit for ${arch} is missing "
                   "(tools/setup-debian --cross): the package target makes no ${arch} .deb")
  endif()
endforeach()
if(BRUNAVEL_WINDOWS_EXE)
  # The Windows build makes its zip itself (cmake/zip.cmake).
  set(zip brunavel-${PROJECT_VERSION}-win64.zip)
  list(APPEND package_commands
    COMMAND ${CMAKE_COMMAND} --build ${BRUNAVEL_WINDOWS_DIR} --target package
    COMMAND ${CMAKE_COMMAND} -E copy ${BRUNAVEL_WINDOWS_DIR}/${zip} ${CMAKE_BINARY_DIR}/${zip})
  list(APPEND package_depends brunavel_windows)
else()
  message(STATUS "Windows zip: ${BRUNAVEL_WINDOWS_MISSING}: the package target makes the .deb only")
endif()
add_custom_target(package ${package_commands}
  COMMENT "Packages in ${CMAKE_BINARY_DIR}"
  VERBATIM)
add_dependencies(package ${package_depends})
