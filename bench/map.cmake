# Map editor drawing: full view redraw, picker, painting and mini map.
add_executable(bench_map ${CMAKE_CURRENT_LIST_DIR}/map_drawing.cpp ${CMAKE_CURRENT_LIST_DIR}/mapscene.h)
target_link_libraries(bench_map PRIVATE mason_map_core mason_map_test_support benchmark::benchmark Qt6::Gui)

# Undo and redo of a 10,000-cell paint stroke on large maps.
add_executable(bench_map_history ${CMAKE_CURRENT_LIST_DIR}/map_history.cpp ${CMAKE_CURRENT_LIST_DIR}/mapscene.h)
target_link_libraries(bench_map_history PRIVATE mason_map_core mason_map_test_support benchmark::benchmark Qt6::Gui)

# The map file without Qt: writing, reading and the C export of the largest grid.
add_executable(bench_map_file ${CMAKE_CURRENT_LIST_DIR}/map_file.cpp)
target_link_libraries(bench_map_file PRIVATE mason_mapfile benchmark::benchmark)
