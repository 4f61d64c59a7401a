# The toolchain of the presets s390x and s390x-plain-lines
# (CMakePresets.json): IBM Z (Debian s390x, 64-bit and big-endian) with
# g++-s390x-linux-gnu, the programs and tests run under qemu-s390x
# (tools/setup-debian --cross installs what it needs). What CI runs of it,
# and what it leaves out: doc/DEVELOPING.md, "The processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BRUNAVEL_CROSS_TRIPLET s390x-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld64.so.1)
set(BRUNAVEL_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
