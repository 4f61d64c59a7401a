# Cross-builds for 32-bit ARM (Debian armhf: Raspberry Pi OS 32-bit, ARMv7
# boards) with g++-arm-linux-gnueabihf; the programs and tests run under
# qemu-arm (tools/setup-debian --cross installs what it needs). 32-bit
# like i386, so its heavy case writes an output past 2 GiB:
#
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/cross-armhf.cmake -DBRUNAVEL_WINDOWS=OFF
#   cmake --build build-armhf -j
#   ctest --test-dir build-armhf -LE 'terminal|readers|package|windows'

set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(BRUNAVEL_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-armhf.so.3)
set(BRUNAVEL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
