# GoogleTest built for the target from the Debian source package
# (libgtest-dev puts it in /usr/src/googletest), under the names that
# find_package(GTest) gives (its CMake files make the GTest:: aliases).
set(MASON_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MASON_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
