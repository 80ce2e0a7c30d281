/*
 * Checks screen entries for tiled backgrounds. A tile number, two flips and a palette bank are
 * packed into one halfword. A map's entries are written as bytes in flat or screenblock order, and
 * the tests cover which map sizes each layout accepts.
 */
#include "gba/screenentries.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenEntry, BitsAreTileFlipsAndBank)
{
    struct Case {
        int tile;
        bool h;
        bool v;
        int bank;
        std::uint16_t entry;
    };
    // The tile is in bits 0-9, horizontal flip in bit 10, vertical flip in bit 11 and bank in bits
    // 12-15. So tile 5 with both flips and bank 15 is 0x0005 | 0x0400 | 0x0800 | 0xF000 = 0xFC05.
    const Case cases[] = {
        {0, false, false, 0, 0x0000}, {1023, false, false, 0, 0x03FF}, {5, true, false, 0, 0x0405},
        {5, false, true, 0, 0x0805},  {5, true, true, 15, 0xFC05},     {512, false, false, 3, 0x3200},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gba::screenEntry(c.tile, c.h, c.v, c.bank), c.entry) << c.tile << " bank " << c.bank;
}

// Where entry (x, y) of a map lands, in entries from the start.
int placeOf(int columns, int rows, int x, int y, gba::Layout layout)
{
    // Marks one entry with 0xBEEF, encodes the map and searches the bytes for it, low byte first;
    // -1 means it was not found.
    std::vector<std::uint16_t> entries(static_cast<std::size_t>(columns * rows), 0);
    entries[static_cast<std::size_t>(y * columns + x)] = 0xBEEF;
    const mason::Bytes bytes = gba::encodeScreenEntries(entries, columns, rows, layout);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0xEF && bytes[i + 1] == 0xBE)
            return static_cast<int>(i / 2);
    }
    return -1;
}

TEST(ScreenEntries, ScreenblockOrder)
{
    struct Case {
        int columns;
        int rows;
        int x;
        int y;
        int place;
    };
    // Screenblocks of 32 by 32 entries, 1024 each, follow one another, and entries within a block
    // run row by row. Entry (40, 2) of a 64 by 64 map lies in the second, top-right block at local
    // (8, 2): 1024 + 2 * 32 + 8.
    const Case cases[] = {
        {32, 32, 5, 7, 7 * 32 + 5},
        // 512 x 256: two blocks side by side.
        {64, 32, 33, 0, 1024 + 1},
        {64, 32, 31, 31, 31 * 32 + 31},
        // 256 x 512: one block over the other.
        {32, 64, 0, 32, 1024},
        // 512 x 512: top-left, top-right, bottom-left, bottom-right.
        {64, 64, 40, 2, 1024 + 2 * 32 + 8},
        {64, 64, 2, 40, 2048 + 8 * 32 + 2},
        {64, 64, 63, 63, 3072 + 31 * 32 + 31},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placeOf(c.columns, c.rows, c.x, c.y, gba::Layout::Screenblocks), c.place)
            << c.columns << "x" << c.rows << " (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(placeOf(64, 64, 40, 2, gba::Layout::Flat), 2 * 64 + 40);
    EXPECT_EQ(placeOf(3, 5, 2, 4, gba::Layout::Flat), 14);
}

TEST(ScreenEntries, LittleEndianAndSizeChecks)
{
    const mason::Bytes bytes = gba::encodeScreenEntries({0x1234, 0xABCD}, 2, 1, gba::Layout::Flat);
    EXPECT_EQ(bytes, (mason::Bytes{0x34, 0x12, 0xCD, 0xAB}));
    // A count that differs from columns times rows, zero or negative sides, or a 40-column map in
    // screenblock layout all give empty bytes.
    EXPECT_TRUE(gba::encodeScreenEntries({1, 2, 3}, 2, 1, gba::Layout::Flat).empty());
    EXPECT_TRUE(gba::encodeScreenEntries({}, 0, 0, gba::Layout::Flat).empty());
    EXPECT_TRUE(gba::encodeScreenEntries({1, 2}, -2, -1, gba::Layout::Flat).empty());
    EXPECT_TRUE(
        gba::encodeScreenEntries(std::vector<std::uint16_t>(40 * 32), 40, 32, gba::Layout::Screenblocks).empty());
    // An affine map is its bytes.
    EXPECT_EQ(gba::encodeAffineEntries({7, 0, 255}), (mason::Bytes{7, 0, 255}));
}

TEST(ScreenEntries, Sizes)
{
    EXPECT_TRUE(gba::fitsScreenblocks(256, 256));
    EXPECT_TRUE(gba::fitsScreenblocks(512, 256));
    EXPECT_TRUE(gba::fitsScreenblocks(256, 512));
    EXPECT_TRUE(gba::fitsScreenblocks(512, 512));
    EXPECT_FALSE(gba::fitsScreenblocks(1024, 256));
    EXPECT_FALSE(gba::fitsScreenblocks(240, 160));
    // Affine maps must be square with a side of 128, 256, 512 or 1024; 64, 2048 and unequal sides
    // are refused.
    for (const int side : {128, 256, 512, 1024})
        EXPECT_TRUE(gba::fitsAffine(side, side)) << side;
    EXPECT_FALSE(gba::fitsAffine(128, 256));
    EXPECT_FALSE(gba::fitsAffine(64, 64));
    EXPECT_FALSE(gba::fitsAffine(2048, 2048));
}

} // namespace
