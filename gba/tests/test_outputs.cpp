#include "gba/outputs.h"

#include <gtest/gtest.h>

namespace {

TEST(EncodeTiles, FourBitsLowNibbleIsTheLeftPixel)
{
    gba::IndexedTile tile{};
    tile[0] = 1;
    tile[1] = 2;
    tile[7] = 15;
    tile[63] = 9;
    const QByteArray bytes = gba::encodeTiles({tile}, 4);
    ASSERT_EQ(bytes.size(), 32);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x21);
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0xF0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[31]), 0x90);
    const QByteArray wide = gba::encodeTiles({tile, tile}, 8);
    ASSERT_EQ(wide.size(), 128);
    EXPECT_EQ(wide[64 + 7], 15);
    EXPECT_EQ(wide[127], 9);
}

TEST(EncodePalette, LittleEndianRedLow)
{
    EXPECT_EQ(gba::encodePalette({0x001F, 0x7C00, 0x1234}), QByteArray("\x1F\x00\x00\x7C\x34\x12", 6));
    // 255, 128, 8 is red 31, green 16, blue 1: 0x061F.
    EXPECT_EQ(gba::encodePalette({gba::toColour(qRgb(255, 128, 8))}), QByteArray("\x1F\x06", 2));
}

TEST(CIdentifier, Table)
{
    const std::pair<const char *, const char *> cases[] = {
        {"level1", "level1"}, {"castle-map", "castle_map"},
        {"1st", "_1st"},      {"", "_"},
        {"a b.c", "a_b_c"},   {"Über", "_ber"},
        {"_ok_", "_ok_"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(gba::cIdentifier(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(FormatSources, CAsmAndHeaderHoldEveryArray)
{
    const QList<gba::DataArray> arrays = {
        {"bg_tiles", 4, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"bg_pal", 2, QByteArray("\x1F\x00\xE0\x03", 4)},
        {"bg_map", 1, QByteArray("\x00\x01\x02", 3)},
    };
    const QByteArray c = gba::formatCSource("bg.h", arrays);
    EXPECT_TRUE(c.contains("#include \"bg.h\"\n"));
    EXPECT_TRUE(
        c.contains("const unsigned int bg_tiles[2] __attribute__((aligned(4))) = {\n"
                   "    0x04030201, 0x08070605,\n};\n"));
    EXPECT_TRUE(c.contains("const unsigned short bg_pal[2] __attribute__((aligned(4))) = {\n    0x001F, 0x03E0,\n};"));
    EXPECT_TRUE(c.contains("const unsigned char bg_map[3] __attribute__((aligned(4))) = {\n    0x00, 0x01, 0x02,\n"));

    const QByteArray s = gba::formatAsmSource(arrays);
    EXPECT_TRUE(s.contains("    .section .rodata\n"));
    EXPECT_TRUE(s.contains("    .balign 4\n    .global bg_tiles\nbg_tiles:\n    .4byte 0x04030201, 0x08070605\n"));
    EXPECT_TRUE(s.contains("bg_pal:\n    .2byte 0x001F, 0x03E0\n"));
    EXPECT_TRUE(s.contains("bg_map:\n    .byte 0x00, 0x01, 0x02\n"));

    const QByteArray h = gba::formatHeader("BG_H", arrays);
    EXPECT_TRUE(h.contains("#ifndef BG_H\n#define BG_H\n"));
    EXPECT_TRUE(h.contains("#define bg_tiles_size 8\n#define bg_pal_size 4\n#define bg_map_size 3\n"));
    EXPECT_TRUE(
        h.contains("extern const unsigned int bg_tiles[2];\nextern const unsigned short bg_pal[2];\n"
                   "extern const unsigned char bg_map[3];\n"));
    EXPECT_TRUE(h.endsWith("#endif\n"));
}

TEST(FormatSources, LongArraysBreakLines)
{
    const QByteArray c = gba::formatCSource("x.h", {{"x", 2, QByteArray(40, '\x11')}});
    // 20 entries, eight a line: three lines.
    EXPECT_EQ(c.count("    0x1111"), 3);
    EXPECT_EQ(c.count("0x1111"), 20);
}

TEST(FormatDepfile, RuleAndEmptyRulesEscaped)
{
    const QByteArray text
        = gba::formatDepfile({"out/bg.c", "out/bg.h"}, {"art/level 1.png", "sheets/#2.bmp", "cost$.map"});
    EXPECT_EQ(text,
              QByteArray("out/bg.c out/bg.h: \\\n  art/level\\ 1.png \\\n  sheets/\\#2.bmp \\\n  cost$$.map\n"
                         "\nart/level\\ 1.png:\n\nsheets/\\#2.bmp:\n\ncost$$.map:\n"));
}

} // namespace
