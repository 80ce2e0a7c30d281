# The map file reader of tilemason and mason, without Qt: parsing the five
# lines, filling the grid, and writing it back.
add_executable(fuzz_mapfile ${CMAKE_CURRENT_LIST_DIR}/fuzz_mapfile.cpp)
target_compile_options(fuzz_mapfile PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_mapfile PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_mapfile PRIVATE mason_mapfile)
