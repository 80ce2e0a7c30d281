# Cross build for 32-bit big-endian PowerPC Linux, where char is unsigned: the
# host layer, the plug-ins, filterhost, pnmfilter and their Qt-free tests.
# ctest runs the target's programs under qemu-user (qemu-ppc).
#
#   cmake -S . -B build-ppc32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-ppc32.cmake
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

set(MASON_TARGET_ROOT /usr/powerpc-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${MASON_TARGET_ROOT})
