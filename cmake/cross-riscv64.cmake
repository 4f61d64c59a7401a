# Cross-builds for 64-bit RISC-V (Debian riscv64) with g++-riscv64-linux-gnu;
# the programs and tests run under qemu-riscv64 (tools/setup-debian --cross
# installs what it needs). Debian 12 has no riscv64 archive, so there is
# no libedit of it to link (build without line editing) and no GoogleTest
# of it: the tests build GoogleTest from the googletest package's source.
#
#   cmake -S . -B build-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/cross-riscv64.cmake -DBRUNAVEL_WINDOWS=OFF \
#         -DBRUNAVEL_LINE_EDITING=OFF
#   cmake --build build-riscv64 -j
#   ctest --test-dir build-riscv64 -LE 'terminal|heavy|readers|package|windows'

set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(BRUNAVEL_CROSS_TRIPLET riscv64-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)
set(BRUNAVEL_CROSS_LOADER /lib/ld-linux-riscv64-lp64d.so.1)
set(BRUNAVEL_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
