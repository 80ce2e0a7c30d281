# RAS decode and encode speed, with the reader and writer classes linked in.
add_executable(bench_filters_ras ${CMAKE_CURRENT_SOURCE_DIR}/filters_ras.cpp
  ${CMAKE_SOURCE_DIR}/filters/rasread/rasreader.cpp ${CMAKE_SOURCE_DIR}/filters/raswrite/raswriter.cpp)
target_include_directories(bench_filters_ras PRIVATE
  ${CMAKE_SOURCE_DIR}/filters/rasread ${CMAKE_SOURCE_DIR}/filters/raswrite)
target_link_libraries(bench_filters_ras PRIVATE qxhost benchmark::benchmark benchmark::benchmark_main)
