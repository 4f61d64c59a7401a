# The toolchain of the preset i386 (CMakePresets.json): 32-bit x86 (Debian
# i386) with g++-i686-linux-gnu (tools/setup-debian --cross installs what
# it needs). An amd64 machine runs the programs itself; any other runs
# them under qemu-i386. What CI runs of it, and what it leaves out:
# doc/DEVELOPING.md, "The processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRUNAVEL_CROSS_TRIPLET i686-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux.so.2)
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  set(BRUNAVEL_QEMU qemu-i386)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
