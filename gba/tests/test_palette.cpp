/*
 * Checks palette work. One part packs the colour sets of tiles into as few banks of limited
 * capacity as it can. The other reads palette files and palette pictures into 15-bit colours. Each
 * packing result is first checked by expectValidPacking, then its bank count is compared with a
 * known bound. The file tests compare exact colours or exact error messages.
 */
#include "testsupport/gbapictures.h"

#include "gba/palette.h"
#include "gba/tests/gbatests.h"
#include "gba/tiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using gba::ColourSet;

// Every set lies inside the bank it was given, and no bank is over capacity.
void expectValidPacking(const std::vector<ColourSet> &sets, const gba::PalettePacking &packing, int capacity)
{
    // Every input set has a bank index, even an empty one; empty sets are skipped below, as they
    // need no bank.
    ASSERT_EQ(packing.bankOfSet.size(), sets.size());
    for (const ColourSet &bank : packing.banks)
        EXPECT_LE(static_cast<int>(bank.size()), capacity);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].empty())
            continue;
        const int b = packing.bankOfSet[i];
        ASSERT_GE(b, 0);
        ASSERT_LT(b, static_cast<int>(packing.banks.size()));
        const ColourSet &bank = packing.banks[static_cast<std::size_t>(b)];
        // std::includes needs both ranges sorted the same way, so this check depends on ColourSet
        // iterating in sorted order.
        EXPECT_TRUE(std::includes(bank.begin(), bank.end(), sets[i].begin(), sets[i].end())) << "set " << i;
    }
}

std::vector<ColourSet> tileSets(const mason::Image &image)
{
    // Cuts the picture into tiles with default options and returns each tile's colour set in tile
    // order. The result is dereferenced, so the picture must cut without error.
    const std::optional<gba::TiledPicture> picture = gba::cutTiles(image, {}, true, nullptr);
    std::vector<ColourSet> sets;
    for (const gba::TilePixels &tile : picture->tiles)
        sets.push_back(gba::tileColours(tile));
    return sets;
}

TEST(PalettePacking, SmallCasesTakeTheLeastBanks)
{
    struct Case {
        const char *name;
        int capacity;
        std::vector<ColourSet> sets;
        int banks;
    };
    // In the fourth case, {1, 4} and {1, 2, 3} fill the bank {1, 2, 3, 4}, and {5, 8} and {6, 7,
    // 8} fill {5, 6, 7, 8}: two banks. In the last case, 1, 2, 3, 4 and 9 are five colours, too
    // many for one bank of 4. So {1, 2, 9} and {3, 4, 9} need a bank each, and {5, 6, 7, 8} a
    // third.
    const Case cases[] = {
        {"nothing", 4, {}, 0},
        {"only transparent tiles", 4, {{}, {}}, 0},
        {"subsets share their superset's bank", 4, {{1}, {1, 2}, {1, 2, 3, 4}, {2, 4}}, 1},
        {"sets join the bank they share a colour with", 4, {{1, 4}, {5, 8}, {1, 2, 3}, {6, 7, 8}}, 2},
        {"disjoint full sets", 3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 3},
        {"pairs that fill banks exactly", 4, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 2, 9}, {3, 4, 9}}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const gba::PalettePacking packing = gba::packPalettes(c.sets, c.capacity);
        expectValidPacking(c.sets, packing, c.capacity);
        EXPECT_EQ(static_cast<int>(packing.banks.size()), c.banks);
    }
}

// Pictures whose tiles take random subsets of K hidden banks of 15 colours
// fit in K banks; the packing must find a way with no more than K.
TEST(PalettePacking, HiddenBanksAreFound)
{
    struct Case {
        int k;
        int columns;
        int rows;
        int fewest;
        int most;
        unsigned seed;
    };
    // Each case gives K, a grid of columns by rows tiles, the fewest and most colours a tile
    // takes, and the seed that fixes the random picture.
    const Case cases[] = {
        {1, 8, 8, 2, 10, 1},
        {2, 8, 8, 3, 9, 2},
        {3, 16, 16, 2, 8, 3},
        {4, 16, 16, 4, 12, 4},
        {6, 16, 16, 3, 11, 5},
        {8, 32, 32, 4, 12, 6},
        {8, 32, 32, 2, 7, 7},
        {10, 32, 32, 4, 12, 8},
        {10, 32, 32, 6, 13, 9},
        {12, 32, 32, 4, 12, 10},
        {12, 32, 32, 3, 8, 11},
        {14, 32, 32, 5, 12, 12},
        {15, 64, 32, 4, 12, 13},
        {16, 32, 32, 4, 12, 14},
        {16, 64, 64, 3, 10, 15},
        {16, 64, 64, 6, 14, 16},
        // A few tiles a bank: their colours overlap little, and small sets
        // of different banks fit together, which misleads a greedy fit.
        {8, 4, 4, 5, 9, 17},
        {10, 5, 4, 4, 10, 18},
        {12, 6, 4, 5, 11, 19},
        {16, 8, 4, 4, 9, 20},
        {16, 8, 6, 3, 8, 21},
        {16, 8, 8, 6, 12, 22},
        {14, 7, 6, 2, 6, 23},
        {10, 10, 3, 7, 10, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "K " << c.k << " seed " << c.seed);
        const std::vector<ColourSet> sets
            = tileSets(testsupport::hiddenBankPicture(c.k, c.columns, c.rows, c.fewest, c.most, c.seed));
        const gba::PalettePacking packing = gba::packPalettes(sets);
        expectValidPacking(sets, packing, 15);
        // The bound is only an upper one: random subsets may happen to fit in fewer banks than K.
        EXPECT_LE(static_cast<int>(packing.banks.size()), c.k);
        // Prints the bank count for each case, so the packing's quality shows in the test log
        // beyond the bound.
        std::printf("hidden banks K=%2d, %4d tiles of %2d-%2d colours: %2zu banks used\n", c.k, c.columns * c.rows,
                    c.fewest, c.most, packing.banks.size());
    }
}

TEST(PalettePacking, SameSetsGiveTheSameBanks)
{
    const std::vector<ColourSet> sets = tileSets(testsupport::hiddenBankPicture(9, 32, 32, 3, 12, 77));
    // Packing the same input twice must give identical banks and identical assignments.
    const gba::PalettePacking first = gba::packPalettes(sets);
    const gba::PalettePacking second = gba::packPalettes(sets);
    EXPECT_EQ(first.banks, second.banks);
    EXPECT_EQ(first.bankOfSet, second.bankOfSet);
}

TEST(PaletteFiles, DecodeChecksTheSize)
{
    struct Case {
        const char *name;
        mason::Bytes bytes;
        std::vector<gba::Colour> colours;
        const char *error;
    };
    // Entries are little-endian with bit 15 dropped. A size of zero bytes, an odd size, or more
    // than 512 bytes fails with a message naming the byte count.
    const Case cases[] = {
        {"one entry, bit 15 ignored", {0x1F, 0x80}, {0x001F}, ""},
        {"two entries little-endian", {0x00, 0x7C, 0xE0, 0x03}, {0x7C00, 0x03E0}, ""},
        {"256 entries", mason::Bytes(512, 0xFF), std::vector<gba::Colour>(256, 0x7FFF), ""},
        {"empty", {}, {}, "a palette file holds 1 to 256 16-bit entries, not 0 bytes"},
        {"odd size", {1, 2, 3}, {}, "a palette file holds 1 to 256 16-bit entries, not 3 bytes"},
        {"257 entries", mason::Bytes(514, 0), {}, "a palette file holds 1 to 256 16-bit entries, not 514 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<std::vector<gba::Colour>> colours = gba::decodePalette(c.bytes, &error);
        // An empty expected list marks a failing case, since a valid file always decodes to at
        // least one colour.
        if (c.colours.empty()) {
            EXPECT_FALSE(colours);
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_TRUE(colours) << error;
            EXPECT_EQ(*colours, c.colours);
        }
    }
}

TEST(PaletteFiles, PictureEntriesAreItsPixelsInRowOrder)
{
    // The same entries as colours, and as indices into a colour table (with
    // alpha, which no entry keeps, and an index past the table, black).
    mason::Image image = mason::Image::argb32(3, 2);
    // The fourth colour (8, 16, 24) with alpha 0 becomes red 8 >> 3 = 1, green 2, blue 3: 1 + 2 *
    // 32 + 3 * 1024 = 0x0C41. The alpha is dropped.
    const mason::Argb colours[] = {mason::argb(255, 0, 0),    mason::argb(0, 255, 0),        mason::argb(0, 0, 255),
                                   mason::argb(8, 16, 24, 0), mason::argb(255, 255, 255, 9), mason::argb(0, 0, 0)};
    // The table holds only the first five colours, so the sixth pixel's index 200 lies past it and
    // reads as black, 0x0000.
    mason::Image indexed = mason::Image::indexed8(3, 2, {colours, colours + 5});
    for (int i = 0; i < 6; ++i) {
        testsupport::setPixel(image, i % 3, i / 3, colours[i]);
        testsupport::setIndex(indexed, i % 3, i / 3, static_cast<std::uint8_t>(i == 5 ? 200 : i));
    }
    for (const mason::Image &picture : {image, indexed}) {
        SCOPED_TRACE(picture.indexed() ? "indexed" : "ARGB");
        const std::optional<std::vector<gba::Colour>> entries = gba::paletteFromPicture(picture, nullptr);
        ASSERT_TRUE(entries);
        EXPECT_EQ(*entries, (std::vector<gba::Colour>{0x001F, 0x03E0, 0x7C00, 0x0C41, 0x7FFF, 0x0000}));
    }
    // The limit counts pixels, not sides: 17x16 is 272 pixels, over 256, while 16x16 is exactly
    // 256 and passes. An empty image fails.
    const std::pair<mason::Image, const char *> faults[] = {
        {mason::Image::argb32(17, 16), "a palette picture holds 1 to 256 pixels, not 17x16"},
        {mason::Image::argb32(257, 1), "a palette picture holds 1 to 256 pixels, not 257x1"},
        {mason::Image{}, "a palette picture holds 1 to 256 pixels, not 0x0"},
    };
    for (const auto &[picture, message] : faults) {
        mason::Error error;
        EXPECT_FALSE(gba::paletteFromPicture(picture, &error));
        EXPECT_EQ(error, message);
    }
    const std::optional<std::vector<gba::Colour>> largest
        = gba::paletteFromPicture(mason::Image::argb32(16, 16), nullptr);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 256u);
}

} // namespace
