# The Windows build beside the native one: where MinGW-w64 is installed,
# brunavel.exe and make-microdem.exe are cross-built with
# cmake/mingw-w64.cmake into <build>/windows, within the normal build.
# tests/windows runs them under Wine. BRUNAVEL_WINDOWS_EXE names the
# converter, or is empty when it is not built.

option(BRUNAVEL_WINDOWS "Cross-build brunavel.exe with MinGW-w64 where it is installed" ON)
set(BRUNAVEL_WINDOWS_EXE "")
set(BRUNAVEL_WINDOWS_MISSING "")
if(WIN32 OR CMAKE_CROSSCOMPILING)
  set(BRUNAVEL_WINDOWS_MISSING "a cross build makes no Windows build beside it")
  return()
endif()
if(NOT BRUNAVEL_WINDOWS)
  set(BRUNAVEL_WINDOWS_MISSING "the Windows build is turned off (-DBRUNAVEL_WINDOWS=OFF)")
  return()
endif()

find_program(BRUNAVEL_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT BRUNAVEL_MINGW_CXX)
  set(BRUNAVEL_WINDOWS_MISSING
      "x86_64-w64-mingw32-g++-posix is not installed (apt-get install g++-mingw-w64-x86-64-posix)")
  message(STATUS "Windows build: ${BRUNAVEL_WINDOWS_MISSING}: brunavel.exe is not built, its tests skip")
  return()
endif()

include(ExternalProject)
set(BRUNAVEL_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
# Warnings fail this build when they fail the native one (the presets of
# CI: CMakePresets.json). The source and build folders' names are mapped
# away, so that no path of the building machine (__FILE__) can enter the
# zip's brunavel.exe, as dpkg-buildflags does for the .deb.
ExternalProject_Add(brunavel_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${BRUNAVEL_WINDOWS_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${BRUNAVEL_WINDOWS_DIR}=."
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    -DBRUNAVEL_TESTS=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${BRUNAVEL_WINDOWS_DIR}/brunavel.exe ${BRUNAVEL_WINDOWS_DIR}/make-microdem.exe)
set(BRUNAVEL_WINDOWS_EXE ${BRUNAVEL_WINDOWS_DIR}/brunavel.exe)
message(STATUS "Windows build: ${BRUNAVEL_WINDOWS_EXE}")
