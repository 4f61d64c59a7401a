# Cross-builds for IBM Z (Debian s390x, 64-bit and big-endian) with
# g++-s390x-linux-gnu; the programs and tests run under qemu-s390x
# (tools/setup-debian --cross installs what it needs). Where libedit for
# s390x cannot be installed, build without line editing:
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/cross-s390x.cmake -DBRUNAVEL_WINDOWS=OFF \
#         -DBRUNAVEL_LINE_EDITING=OFF
#   cmake --build build-s390x -j
#   ctest --test-dir build-s390x -LE 'terminal|heavy|readers|package|windows'

set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BRUNAVEL_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld64.so.1)
set(BRUNAVEL_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
