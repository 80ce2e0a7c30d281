# The sprite project loader of spritemason and mason, without Qt, and the
# model and export fed with what it accepts.
add_executable(fuzz_spriteproject ${CMAKE_CURRENT_LIST_DIR}/fuzz_spriteproject.cpp)
target_compile_options(fuzz_spriteproject PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_spriteproject PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_spriteproject PRIVATE mason_sprite_project)
