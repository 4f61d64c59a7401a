# Cross-builds for 64-bit ARM (Debian arm64: Raspberry Pi OS 64-bit, ARM
# servers) with g++-aarch64-linux-gnu; the programs and tests run under
# qemu-aarch64 (tools/setup-debian --cross installs what it needs):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/cross-arm64.cmake -DBRUNAVEL_WINDOWS=OFF
#   cmake --build build-arm64 -j
#   ctest --test-dir build-arm64 -LE 'terminal|heavy|readers|package|windows'

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRUNAVEL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-aarch64.so.1)
set(BRUNAVEL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
