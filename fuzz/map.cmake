# The map file reader of tilemason: parsing the five lines and filling the grid.
add_executable(fuzz_mapfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_mapfile.cpp)
target_compile_options(fuzz_mapfile PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_mapfile PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_mapfile PRIVATE mason_map_core)
