# The Photo CD reader, fed with image packs built around the fuzzer's bytes.
add_executable(fuzz_pcdread ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pcdread.cpp
  ${CMAKE_SOURCE_DIR}/filters/pcdread/pcdreader.cpp)
target_include_directories(fuzz_pcdread PRIVATE ${CMAKE_SOURCE_DIR}/filters/pcdread)
target_compile_options(fuzz_pcdread PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_pcdread PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_pcdread PRIVATE qxhost)
