# The toolchain of the preset armhf (CMakePresets.json) and of the armhf
# package (cmake/package.cmake): 32-bit ARM (Debian armhf: Raspberry Pi OS
# 32-bit, ARMv7 boards) with g++-arm-linux-gnueabihf, the programs and
# tests run under qemu-arm (tools/setup-debian --cross installs what it
# needs). What CI runs of it, and what it leaves out: doc/DEVELOPING.md,
# "The processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(BRUNAVEL_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-armhf.so.3)
set(BRUNAVEL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
