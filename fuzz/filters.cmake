# rasread's import on the fuzzer's bytes, as a memory stream.
add_executable(fuzz_rasread ${CMAKE_CURRENT_LIST_DIR}/fuzz_rasread.cpp)
target_compile_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_rasread PRIVATE rasread_format)
