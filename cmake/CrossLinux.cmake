# What both big-endian toolchain files share, once MASON_TARGET_ROOT names the
# target's root: libraries, headers and packages are looked for only there (so
# the machine's own GTest and Qt are not found), programs only on the machine,
# and only the parts without Qt are built.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_FIND_ROOT_PATH ${MASON_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(MASON_WITHOUT_QT ON CACHE BOOL "" FORCE)
