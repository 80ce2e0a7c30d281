# Cross build for 32-bit big-endian SPARC (V8+) Linux: the host layer, the
# plug-ins, filterhost, pnmfilter and their Qt-free tests. ctest runs the
# target's programs under qemu-user (qemu-sparc32plus), through the target's
# own dynamic loader since the machine has no binfmt registration for it.
#
#   cmake -S . -B build-sparc32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-sparc32.cmake
set(CMAKE_SYSTEM_PROCESSOR sparc)

set(CMAKE_C_COMPILER sparc64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER sparc64-linux-gnu-g++)
set(CMAKE_C_FLAGS_INIT "-m32 -mcpu=v9")
set(CMAKE_CXX_FLAGS_INIT "-m32 -mcpu=v9")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

set(MASON_TARGET_ROOT /usr/sparc64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/CrossLinux.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-sparc32plus ${MASON_TARGET_ROOT}/lib32/ld-linux.so.2 --library-path ${MASON_TARGET_ROOT}/lib32)
