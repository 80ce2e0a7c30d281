# The Game Boy Advance background converter: whole conversions of a large
# picture of repeated and flipped tiles and of a photo-like picture that needs
# many palette banks, and the palette packing alone. Qt only writes the PNG
# that one of them decodes with the house's reader.
add_executable(bench_gba ${CMAKE_CURRENT_LIST_DIR}/gba_convert.cpp)
target_link_libraries(bench_gba PRIVATE mason_gba mason_gba_test_support mason_picturereader mason_qtpicture
  benchmark::benchmark Qt6::Gui)
