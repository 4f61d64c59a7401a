# Cross-builds for 64-bit little-endian POWER (Debian ppc64el) with
# g++-powerpc64le-linux-gnu; the programs and tests run under qemu-ppc64le
# (tools/setup-debian --cross installs what it needs). Where libedit for
# ppc64el cannot be installed, build without line editing:
#
#   cmake -S . -B build-ppc64el -DCMAKE_TOOLCHAIN_FILE=cmake/cross-ppc64el.cmake -DBRUNAVEL_WINDOWS=OFF
#   cmake --build build-ppc64el -j
#   ctest --test-dir build-ppc64el -LE 'terminal|heavy|readers|package|windows'

set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(BRUNAVEL_CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc64le-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib64/ld64.so.2)
set(BRUNAVEL_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
