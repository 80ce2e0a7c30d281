# spritemason's project file and C export.
add_executable(bench_sprite ${CMAKE_CURRENT_SOURCE_DIR}/sprite_file.cpp)
target_link_libraries(bench_sprite PRIVATE sprite_core benchmark::benchmark)

# The import's colour reduction (plain against fast) and a whole import.
if(TARGET sprite_reduction_oracle)
  add_executable(bench_sprite_import ${CMAKE_CURRENT_SOURCE_DIR}/sprite_import.cpp)
  target_link_libraries(bench_sprite_import PRIVATE sprite_core sprite_reduction_oracle benchmark::benchmark)
endif()
