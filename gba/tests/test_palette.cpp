#include "testsupport/gbapictures.h"

#include "gba/palette.h"
#include "gba/tiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using gba::ColourSet;

// Every set lies inside the bank it was given, and no bank is over capacity.
void expectValidPacking(const std::vector<ColourSet> &sets, const gba::PalettePacking &packing, int capacity)
{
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
        EXPECT_TRUE(std::includes(bank.begin(), bank.end(), sets[i].begin(), sets[i].end())) << "set " << i;
    }
}

std::vector<ColourSet> tileSets(const QImage &image)
{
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
        EXPECT_LE(static_cast<int>(packing.banks.size()), c.k);
        std::printf("hidden banks K=%2d, %4d tiles of %2d-%2d colours: %2zu banks used\n", c.k, c.columns * c.rows,
                    c.fewest, c.most, packing.banks.size());
    }
}

TEST(PalettePacking, SameSetsGiveTheSameBanks)
{
    const std::vector<ColourSet> sets = tileSets(testsupport::hiddenBankPicture(9, 32, 32, 3, 12, 77));
    const gba::PalettePacking first = gba::packPalettes(sets);
    const gba::PalettePacking second = gba::packPalettes(sets);
    EXPECT_EQ(first.banks, second.banks);
    EXPECT_EQ(first.bankOfSet, second.bankOfSet);
}

TEST(PaletteFiles, DecodeChecksTheSize)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<gba::Colour> colours;
    };
    const Case cases[] = {
        {"one entry, bit 15 ignored", QByteArray("\x1F\x80", 2), {0x001F}},
        {"two entries little-endian", QByteArray("\x00\x7C\xE0\x03", 4), {0x7C00, 0x03E0}},
        {"empty", QByteArray(), {}},
        {"odd size", QByteArray("\x01\x02\x03", 3), {}},
        {"257 entries", QByteArray(514, '\0'), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<std::vector<gba::Colour>> colours = gba::decodePalette(c.bytes, &error);
        if (c.colours.empty()) {
            EXPECT_FALSE(colours);
            EXPECT_TRUE(error.contains("1 to 256")) << qPrintable(error);
        } else {
            ASSERT_TRUE(colours) << qPrintable(error);
            EXPECT_EQ(*colours, c.colours);
        }
    }
}

TEST(PaletteFiles, PictureEntriesAreItsPixelsInRowOrder)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(8, 16, 24));
    const std::optional<std::vector<gba::Colour>> colours = gba::paletteFromPicture(image, nullptr);
    ASSERT_TRUE(colours);
    EXPECT_EQ(*colours, (std::vector<gba::Colour>{0x001F, 0x03E0, 0x7C00, 0x0C41}));
    QString error;
    EXPECT_FALSE(gba::paletteFromPicture(QImage(17, 16, QImage::Format_RGB32), &error));
    EXPECT_TRUE(error.contains("17x16")) << qPrintable(error);
}

} // namespace
