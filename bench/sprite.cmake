# spritemason's project file and C export, without Qt (the benchmark's
# temporary folder is Qt's).
add_executable(bench_sprite ${CMAKE_CURRENT_LIST_DIR}/sprite_file.cpp)
target_link_libraries(bench_sprite PRIVATE mason_sprite_project Qt6::Core benchmark::benchmark)
# spritemason's drawing: the sprite area in its modes, painting and the palette grid.
add_executable(bench_sprite_drawing ${CMAKE_CURRENT_LIST_DIR}/sprite_drawing.cpp)
target_link_libraries(bench_sprite_drawing PRIVATE mason_sprite_core mason_sprite_test_support benchmark::benchmark)
# The import's colour reduction (plain against fast) and a whole import, without Qt.
add_executable(bench_sprite_import ${CMAKE_CURRENT_LIST_DIR}/sprite_import.cpp)
target_link_libraries(bench_sprite_import PRIVATE mason_sprite_project mason_sprite_reduction_oracle benchmark::benchmark)
