# Photo CD decoding, XPM encoding and the colour reduction behind it.
add_executable(bench_pcdxpm ${CMAKE_CURRENT_SOURCE_DIR}/pcdxpm_bench.cpp)
target_include_directories(bench_pcdxpm PRIVATE
  ${CMAKE_SOURCE_DIR}/filters/pcdread/tests ${CMAKE_SOURCE_DIR}/filters/xpmwrite/tests)
target_link_libraries(bench_pcdxpm PRIVATE filterhost_support benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(bench_pcdxpm PRIVATE FILTER_PLUGIN_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(bench_pcdxpm pcdread xpmwrite)
