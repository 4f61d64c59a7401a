# The toolchain of the preset riscv64 (CMakePresets.json): 64-bit RISC-V
# (Debian riscv64) with g++-riscv64-linux-gnu, the programs and tests run
# under qemu-riscv64 (tools/setup-debian --cross installs what it needs).
# What CI runs of it, and what it leaves out: doc/DEVELOPING.md, "The
# processors CI tests".

set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(BRUNAVEL_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-riscv64-lp64d.so.1)
set(BRUNAVEL_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
