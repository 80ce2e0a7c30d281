/*
 * Checks the encoders and text writers that turn converted graphics into files. Tiles are packed
 * at four or eight bits a pixel, and colours and halfwords are written little-endian. Names are
 * turned into C identifiers, and named arrays are written as C, assembler and header texts. The
 * tests also cover make-style dependency files and compressed arrays with their headers. Each test
 * feeds small known inputs and compares exact bytes or text, so a change in layout, spacing or
 * escaping fails here.
 */
#include "gba/outputs.h"
#include "gba/tests/gbatests.h"

#include "common/text.h"

#include <gtest/gtest.h>

namespace {

using gbatests::contains;

// Copies the text's bytes into an owned buffer; callers build the view with an explicit length to
// keep embedded NUL bytes.
mason::Bytes bytesOf(std::string_view text)
{
    const mason::ByteView view = mason::asBytes(text);
    return {view.begin(), view.end()};
}

TEST(EncodeTiles, FourBitsLowNibbleIsTheLeftPixel)
{
    // At four bits two pixels share a byte, the left one in the low nibble. Pixels 0 and 1 (values
    // 1 and 2) give 0x21. Pixel 7 (15) sits alone in the high nibble of byte 3, giving 0xF0, and
    // pixel 63 (9) in the high nibble of byte 31 gives 0x90.
    gba::IndexedTile tile{};
    tile[0] = 1;
    tile[1] = 2;
    tile[7] = 15;
    tile[63] = 9;
    const mason::Bytes bytes = gba::encodeTiles({tile}, 4);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 0x21);
    EXPECT_EQ(bytes[3], 0xF0);
    EXPECT_EQ(bytes[31], 0x90);
    // At eight bits each pixel is one byte, so two tiles take 128 bytes and the second tile's
    // pixel 7 is byte 64 + 7.
    const mason::Bytes wide = gba::encodeTiles({tile, tile}, 8);
    ASSERT_EQ(wide.size(), 128u);
    EXPECT_EQ(wide[64 + 7], 15);
    EXPECT_EQ(wide[127], 9);
}

TEST(EncodePalette, LittleEndianRedLow)
{
    EXPECT_EQ(gba::encodePalette({0x001F, 0x7C00, 0x1234}), bytesOf(std::string_view("\x1F\x00\x00\x7C\x34\x12", 6)));
    // 255, 128, 8 is red 31, green 16, blue 1: 0x061F.
    EXPECT_EQ(gba::encodePalette({gba::toColour(mason::argb(255, 128, 8))}), bytesOf("\x1F\x06"));
    // Bit 15 is no part of a colour.
    EXPECT_EQ(gba::encodePalette({0xFFFF}), bytesOf("\xFF\x7F"));
    // Unlike encodePalette, encodeHalfwords keeps all 16 bits, so 0xFFFF stays FF FF.
    EXPECT_EQ(gba::encodeHalfwords({0xFFFF, 0x0102}), bytesOf("\xFF\xFF\x02\x01"));
}

// Names as the command line and file names give them, in UTF-8: each
// character that is no ASCII letter, digit or underscore becomes one '_' a
// UTF-16 unit, as the names were counted when they were read as UTF-16.
TEST(CIdentifier, Table)
{
    // A leading digit gains an underscore in front, and an empty name becomes a single underscore,
    // so every result can start a C identifier.
    const std::pair<std::string_view, const char *> cases[] = {
        {"level1", "level1"},
        {"castle-map", "castle_map"},
        {"1st", "_1st"},
        {"", "_"},
        {"a b.c", "a_b_c"},
        {"_ok_", "_ok_"},
        {"\xC3\x9C"
         "ber",
         "_ber"}, // two bytes, one unit
        {"\xE2\x82\xAC"
         "5",
         "_5"}, // three bytes, one unit
        {"a\xF0\x9F\x98\x80"
         "b",
         "a__b"},             // four bytes, two units
        {"9\xC2\xA0", "_9_"}, // a leading digit after all
        {"\xEF\xBB\xBF"
         "ab",
         "ab"},                               // a byte order mark at the start is no character
        {"x\xEF\xBB\xBF", "x_"},              // elsewhere it is one
        {"\x80x", "_x"},                      // a lone continuation byte
        {"a\xC3", "a_"},                      // a sequence cut short at the end
        {"\xE2\x82z", "__z"},                 // or before another character: a '_' a byte
        {"\xE2\xE2\x82\xAC", "__"},           // a bad lead, then a whole sequence
        {"\xC0\x80", "__"},                   // an overlong form
        {"\xED\xA0\x80", "___"},              // a surrogate
        {"\xF4\x90\x80\x80", "____"},         // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", "__"},           // U+10FFFF itself
        {"\xF5\xFF\xFE", "___"},              // bytes that start nothing
        {std::string_view("a\0b", 3), "a_b"}, // a NUL
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << in << "\"");
        EXPECT_EQ(gba::cIdentifier(in), out);
    }
}

TEST(FormatSources, CAsmAndHeaderHoldEveryArray)
{
    // Element sizes 4, 2 and 1 give unsigned int, short and char, and the declared length is bytes
    // divided by element size. Elements are read little-endian, so bytes 01 to 08 become
    // 0x04030201 and 0x08070605.
    const std::vector<gba::DataArray> arrays = {
        {"bg_tiles", 4, bytesOf("\x01\x02\x03\x04\x05\x06\x07\x08")},
        {"bg_pal", 2, bytesOf(std::string_view("\x1F\x00\xE0\x03", 4))},
        {"bg_map", 1, bytesOf(std::string_view("\x00\x01\x02", 3))},
    };
    const std::string c = gba::formatCSource("bg.h", arrays);
    EXPECT_TRUE(c.starts_with("/* Game Boy Advance background data written by mason gba-bg. */\n\n"));
    EXPECT_TRUE(contains(c, "#include \"bg.h\"\n"));
    EXPECT_TRUE(contains(c,
                         "const unsigned int bg_tiles[2] __attribute__((aligned(4))) = {\n"
                         "    0x04030201, 0x08070605,\n};\n"));
    EXPECT_TRUE(contains(c, "const unsigned short bg_pal[2] __attribute__((aligned(4))) = {\n    0x001F, 0x03E0,\n};"));
    EXPECT_TRUE(contains(c, "const unsigned char bg_map[3] __attribute__((aligned(4))) = {\n    0x00, 0x01, 0x02,\n"));

    // The last argument is the phrase after "Game Boy Advance" in the opening comment;
    // formatCSource above, called without it, uses its default phrase.
    const std::string s = gba::formatAsmSource(arrays, "sprite data written by mason gba-obj");
    EXPECT_TRUE(s.starts_with("/* Game Boy Advance sprite data written by mason gba-obj. */\n\n"));
    EXPECT_TRUE(contains(s, "    .section .rodata\n"));
    EXPECT_TRUE(contains(s, "    .balign 4\n    .global bg_tiles\nbg_tiles:\n    .4byte 0x04030201, 0x08070605\n"));
    EXPECT_TRUE(contains(s, "bg_pal:\n    .2byte 0x001F, 0x03E0\n"));
    EXPECT_TRUE(contains(s, "bg_map:\n    .byte 0x00, 0x01, 0x02\n"));

    // Each NAME_size macro gives the array's byte count (8, 4, 3), while the extern declaration
    // gives its element count (2, 2, 3).
    const std::string h = gba::formatHeader("BG_H", arrays);
    EXPECT_TRUE(contains(h, "#ifndef BG_H\n#define BG_H\n"));
    EXPECT_TRUE(contains(h, "#define bg_tiles_size 8\n#define bg_pal_size 4\n#define bg_map_size 3\n"));
    EXPECT_TRUE(contains(h,
                         "extern const unsigned int bg_tiles[2];\nextern const unsigned short bg_pal[2];\n"
                         "extern const unsigned char bg_map[3];\n"));
    EXPECT_TRUE(h.ends_with("#endif\n"));
}

// The whole text of each output for one small array, every character.
TEST(FormatSources, WholeTexts)
{
    // Bytes AB CD as one 2-byte element print as 0xCDAB, low byte first.
    const std::vector<gba::DataArray> arrays = {{"t", 2, bytesOf("\xAB\xCD")}};
    EXPECT_EQ(gba::formatCSource("t.h", arrays, "test"),
              "/* Game Boy Advance test. */\n\n#include \"t.h\"\n\n"
              "const unsigned short t[1] __attribute__((aligned(4))) = {\n    0xCDAB,\n};\n");
    EXPECT_EQ(gba::formatAsmSource(arrays, "test"),
              "/* Game Boy Advance test. */\n\n    .section .rodata\n\n    .balign 4\n    .global t\nt:\n"
              "    .2byte 0xCDAB\n");
    EXPECT_EQ(gba::formatHeader("T_H", arrays, "test"),
              "/* Game Boy Advance test. */\n\n#ifndef T_H\n#define T_H\n\n#define t_size 2\n\n"
              "extern const unsigned short t[1];\n\n#endif\n");
    // With no arrays the C source ends after the include line, with no blank line after it.
    EXPECT_EQ(gba::formatCSource("t.h", {}, "test"), "/* Game Boy Advance test. */\n\n#include \"t.h\"\n");
}

// Counts matches of part, overlapping ones included, since each search restarts one character past
// the last match.
int occurrences(const std::string &text, std::string_view part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(FormatSources, LongArraysBreakLines)
{
    const struct {
        int elementBytes;
        std::size_t bytes;
        const char *element;
        const char *directive;
        int elements;
        int lines;
    } cases[] = {
        {2, 40, "0x1111", ".2byte", 20, 3}, // eight a line
        {1, 33, "0x11", ".byte", 33, 3},    // sixteen a line
        {4, 64, "0x11111111", ".4byte", 16, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elementBytes);
        const gba::DataArray array{"x", c.elementBytes, mason::Bytes(c.bytes, 0x11)};
        const std::string source = gba::formatCSource("x.h", {array});
        // Each element appears once, and each data line starts after a newline and four spaces, so
        // counting that prefix counts lines. For example, 20 halfwords at eight a line fill 8, 8
        // and 4, which is three lines, and 33 bytes at sixteen a line fill 16, 16 and 1. In
        // assembler each line repeats the directive.
        EXPECT_EQ(occurrences(source, c.element), c.elements);
        EXPECT_EQ(occurrences(source, mason::concat("\n    ", c.element)), c.lines);
        const std::string assembler = gba::formatAsmSource({array});
        EXPECT_EQ(occurrences(assembler, c.element), c.elements);
        EXPECT_EQ(occurrences(assembler, mason::concat("\n    ", c.directive, ' ', c.element)), c.lines);
    }
}

TEST(FormatDepfile, RuleAndEmptyRulesEscaped)
{
    // Targets come first, joined by spaces, then each prerequisite on its own continued line.
    // Spaces and # are escaped with a backslash and $ is doubled. Every prerequisite then gets an
    // empty rule, so make does not stop when that file is gone.
    const std::string text
        = gba::formatDepfile({"out/bg.c", "out/bg.h"}, {"art/level 1.png", "sheets/#2.bmp", "cost$.map"});
    EXPECT_EQ(text,
              "out/bg.c out/bg.h: \\\n  art/level\\ 1.png \\\n  sheets/\\#2.bmp \\\n  cost$$.map\n"
              "\nart/level\\ 1.png:\n\nsheets/\\#2.bmp:\n\ncost$$.map:\n");
    // With no prerequisites the rule is just the targets and a colon.
    EXPECT_EQ(gba::formatDepfile({"a.c"}, {}), "a.c:\n");
    // Names in UTF-8 pass through byte for byte.
    EXPECT_EQ(gba::formatDepfile({"\xC3\xA9.c"}, {"\xC3\xA9 t.png"}),
              "\xC3\xA9.c: \\\n  \xC3\xA9\\ t.png\n\n\xC3\xA9\\ t.png:\n");
}

TEST(CompressArray, EachCompressionAndTheLimit)
{
    // 4096 equal bytes compress well by every method, so each packed result must come out shorter
    // than the input.
    const mason::Bytes raw(4096, 0x22);
    mason::Error error;
    const std::optional<gba::ArrayBytes> none = gba::compressArray(raw, gba::Compression::None, &error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(none->compression, gba::Compression::None);
    EXPECT_EQ(none->bytes, raw);
    for (const gba::Compression compression :
         {gba::Compression::Lz77, gba::Compression::Rle, gba::Compression::Huff4, gba::Compression::Huff8}) {
        SCOPED_TRACE(gba::formatCompression(compression));
        const std::optional<gba::ArrayBytes> packed = gba::compressArray(raw, compression, &error);
        ASSERT_TRUE(packed) << error;
        EXPECT_EQ(packed->compression, compression);
        ASSERT_GE(packed->bytes.size(), 4u);
        // Packed output is a multiple of four bytes and opens with a four-byte header; bytes 1 to
        // 3 hold the unpacked size, 4096 here.
        EXPECT_EQ(packed->bytes.size() % 4, 0u);
        // The header: the decompressed size in the upper 24 bits.
        EXPECT_EQ(packed->bytes[1] | packed->bytes[2] << 8 | packed->bytes[3] << 16, 4096);
        EXPECT_LT(packed->bytes.size(), raw.size());
    }
    // Auto must report the method it picked, never Auto itself, and for this input not None.
    const std::optional<gba::ArrayBytes> chosen = gba::compressArray(raw, gba::Compression::Auto, &error);
    ASSERT_TRUE(chosen) << error;
    EXPECT_NE(chosen->compression, gba::Compression::Auto);
    EXPECT_NE(chosen->compression, gba::Compression::None);

    // One byte past MaxCompressedInput fails; the error is filled when a pointer is given, and the
    // call still fails with a null pointer.
    const mason::Bytes huge(gba::MaxCompressedInput + 1, 0);
    error.clear();
    EXPECT_FALSE(gba::compressArray(huge, gba::Compression::Rle, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(gba::compressArray(huge, gba::Compression::Rle, nullptr));
}

} // namespace
