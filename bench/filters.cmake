# RAS decode and encode speed, with the reader and writer classes linked in.
add_executable(bench_filters_ras ${CMAKE_CURRENT_LIST_DIR}/filters_ras.cpp)
target_link_libraries(bench_filters_ras PRIVATE rasread_format raswrite_format benchmark::benchmark
  benchmark::benchmark_main)
