# Prints the emulator command of a toolchain file, so that scripts run the
# target's programs exactly as ctest does:
#   cmake -D toolchain=cmake/toolchain-sparc32.cmake -P cmake/PrintEmulator.cmake
include(${toolchain})
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${emulator}")
