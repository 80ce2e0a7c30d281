# Whole-process measurements beside other programs (tools/bench-peers): the
# paired-run timer, the libpng-only yardstick of start-up, and the writer of
# the benchmark map as a picture file.
add_executable(bench_whole_process ${CMAKE_CURRENT_LIST_DIR}/whole_process.cpp)
find_package(PNG REQUIRED)
add_executable(bench_pngversion ${CMAKE_CURRENT_LIST_DIR}/pngversion.cpp)
target_link_libraries(bench_pngversion PRIVATE PNG::PNG)
add_executable(bench_gba_picture ${CMAKE_CURRENT_LIST_DIR}/gba_picture.cpp)
target_link_libraries(bench_gba_picture PRIVATE mason_gba_test_support)
