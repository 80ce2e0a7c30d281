# The Tiled map reader: TMX and JSON maps, every layer encoding and
# compression, external tilesets (a fixed one in each form).
add_executable(fuzz_tiledmap ${CMAKE_CURRENT_LIST_DIR}/fuzz_tiledmap.cpp)
target_compile_options(fuzz_tiledmap PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_tiledmap PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_tiledmap PRIVATE mason_tiled)
