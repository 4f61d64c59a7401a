# The toolchain of the preset arm64 (CMakePresets.json) and of the arm64
# package (cmake/package.cmake): 64-bit ARM (Debian arm64: Raspberry Pi OS
# 64-bit, ARM servers) with g++-aarch64-linux-gnu, the programs and tests
# run under qemu-aarch64 (tools/setup-debian --cross installs what it
# needs). What CI runs of it, and what it leaves out: doc/DEVELOPING.md,
# "The processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRUNAVEL_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-aarch64.so.1)
set(BRUNAVEL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
