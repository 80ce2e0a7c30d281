# The house's picture reader: PNG, BMP, GIF and JPEG with its caps.
add_executable(fuzz_picturereader ${CMAKE_CURRENT_LIST_DIR}/fuzz_picturereader.cpp)
target_compile_options(fuzz_picturereader PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_picturereader PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_picturereader PRIVATE mason_picturereader)
