# rasread's import on the fuzzer's bytes, as a memory stream.
add_executable(fuzz_rasread ${CMAKE_CURRENT_LIST_DIR}/fuzz_rasread.cpp)
target_compile_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_rasread PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_rasread PRIVATE rasread_format)

# The host's BMP reader (of filterhost's own kinds and of the picture
# module's) and, where the house's picture reader is built, the picture
# module's PNG reader on the fuzzer's bytes, as a file.
add_executable(fuzz_hostpicture ${CMAKE_CURRENT_LIST_DIR}/fuzz_hostpicture.cpp)
target_compile_options(fuzz_hostpicture PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_hostpicture PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_hostpicture PRIVATE mason_filterhost_core)
if(TARGET mason_picturereader)
  target_sources(fuzz_hostpicture PRIVATE ${PROJECT_SOURCE_DIR}/filters/host/pngfile.cpp)
  target_compile_definitions(fuzz_hostpicture PRIVATE FUZZ_WITH_PNG)
  target_link_libraries(fuzz_hostpicture PRIVATE mason_picturereader)
endif()
