# spritemason's project file and C export.
add_executable(bench_sprite ${CMAKE_CURRENT_SOURCE_DIR}/sprite_file.cpp)
target_link_libraries(bench_sprite PRIVATE sprite_core benchmark::benchmark)
