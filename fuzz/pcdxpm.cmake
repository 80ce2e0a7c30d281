# The Photo CD reader, fed with image packs built around the fuzzer's bytes.
add_executable(fuzz_pcdread ${CMAKE_CURRENT_LIST_DIR}/fuzz_pcdread.cpp)
target_compile_options(fuzz_pcdread PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_pcdread PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_pcdread PRIVATE pcdread_format)
