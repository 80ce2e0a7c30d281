# The BIOS compression encoders on 64 KiB of tile data, against a greedy LZ77.
add_executable(bench_gba_compress ${CMAKE_CURRENT_LIST_DIR}/gba_compress.cpp)
target_link_libraries(bench_gba_compress PRIVATE mason_gba_compress mason_gba_compress_test_support benchmark::benchmark)
