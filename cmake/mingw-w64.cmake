# The toolchain of the preset windows (CMakePresets.json): brunavel.exe
# and make-microdem.exe for 64-bit Windows with MinGW-w64's POSIX-threads
# compilers (Debian: g++-mingw-w64-x86-64-posix); the command lines that
# build with it are in doc/DEVELOPING.md, "The Windows build". Linked
# statically, so that the programs need no DLL beyond those of Windows
# itself. The tests stay on Linux: they run the .exe under Wine
# (tests/windows), and GoogleTest is not built for MinGW.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRUNAVEL_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${BRUNAVEL_MINGW_PREFIX}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${BRUNAVEL_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${BRUNAVEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRUNAVEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header: the same sources give the same .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
