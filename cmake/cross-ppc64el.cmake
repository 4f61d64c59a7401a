# The toolchain of the presets ppc64el and ppc64el-plain-lines
# (CMakePresets.json): 64-bit little-endian POWER (Debian ppc64el) with
# g++-powerpc64le-linux-gnu, the programs and tests run under qemu-ppc64le
# (tools/setup-debian --cross installs what it needs). What CI runs of it,
# and what it leaves out: doc/DEVELOPING.md, "The processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(BRUNAVEL_CROSS_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE powerpc64le-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib64/ld64.so.2)
set(BRUNAVEL_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
