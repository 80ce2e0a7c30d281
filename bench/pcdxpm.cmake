# Photo CD decoding, XPM encoding and the colour reduction behind it.
add_executable(bench_pcdxpm ${CMAKE_CURRENT_LIST_DIR}/pcdxpm_bench.cpp)
target_link_libraries(bench_pcdxpm PRIVATE mason_filters_test_support mason_filterhost_support benchmark::benchmark
  benchmark::benchmark_main)
add_dependencies(bench_pcdxpm pcdread xpmwrite)
