# mason gba-obj on a full 128-sprite project, in-process through the commands'
# library.
add_executable(bench_gba_obj ${CMAKE_CURRENT_LIST_DIR}/gba_obj.cpp)
target_link_libraries(bench_gba_obj PRIVATE mason_commands mason_sprite_test_projects benchmark::benchmark)
