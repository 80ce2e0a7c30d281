# rasread's GraphicImport on the fuzzer's bytes, as a memory stream.
add_executable(fuzz_rasread ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rasread.cpp
  ${CMAKE_SOURCE_DIR}/filters/rasread/rasread.cpp ${CMAKE_SOURCE_DIR}/filters/rasread/rasreader.cpp)
target_include_directories(fuzz_rasread PRIVATE ${CMAKE_SOURCE_DIR}/filters/rasread)
target_compile_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_rasread PRIVATE qxhost)
