# What the cross-builds for Debian's other architectures share
# (cmake/cross-arm64.cmake, cross-armhf.cmake, cross-i386.cmake,
# cross-ppc64el.cmake, cross-riscv64.cmake and cross-s390x.cmake set
# BRUNAVEL_CROSS_TRIPLET, the compiler's prefix, and
# CMAKE_LIBRARY_ARCHITECTURE, the folder of Debian's multiarch libraries
# under /usr/lib). Debian's cross compilers (g++-<triplet>) bring their C
# and C++ runtime under /usr/<triplet>; libedit and GoogleTest of the
# architecture come as multiarch packages (dpkg --add-architecture;
# tools/setup-debian --cross installs all of it).

set(CMAKE_SYSTEM_NAME Linux)
find_program(CMAKE_C_COMPILER ${BRUNAVEL_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER ${BRUNAVEL_CROSS_TRIPLET}-g++ REQUIRED)

# The programs of the build (make-microdem, the test programs found by
# gtest_discover_tests, the converter the tests start) run under qemu-user
# where this machine cannot run them itself. With the architecture's
# multiarch C library installed, its loader is where the programs look for
# it, and qemu needs no -L: -L /usr/<triplet> would pair the cross
# package's loader with the multiarch libc.so.6, which can hang a forked
# child. Without it, the cross package's runtime under /usr/<triplet> is
# the only one, and -L points qemu there.
if(BRUNAVEL_QEMU)
  find_program(BRUNAVEL_QEMU_PROGRAM ${BRUNAVEL_QEMU} REQUIRED)
  if(EXISTS ${BRUNAVEL_CROSS_LOADER})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNAVEL_QEMU_PROGRAM})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BRUNAVEL_QEMU_PROGRAM} -L /usr/${BRUNAVEL_CROSS_TRIPLET})
  endif()
endif()
