/*
 * Checks how gba::cutTiles turns a picture into 8 x 8 tiles of BGR555 colours, and how
 * gba::assembleFromSheet builds a map from a sheet's tiles. The cutting tests cover which pixels
 * become Transparent: alpha 0, index 0, table entries with alpha 0, indices past the colour table,
 * and an optional colour key compared in 15 bits. They also cover the row-by-row order of tiles
 * and of pixels within a tile, and sides that are not multiples of 8, which the third argument of
 * cutTiles decides. Empty pictures, and pictures whose pixel or index count does not match their
 * size, must fail with fixed messages.
 */
#include "common/text.h"
#include "gba/tests/gbatests.h"
#include "gba/tiles.h"
#include "testsupport/gbapictures.h"

#include <gtest/gtest.h>

namespace {

using gba::Transparent;
using gbatests::contains;
using mason::argb;
using mason::Image;

// Each case reads only the first two pixels of the one tile; pixel 63 lies in the fill and must
// stay a colour, so the rule clears only the chosen pixels.
TEST(CutTiles, TransparencyByAlphaIndexAndColour)
{
    // Pixels (0,0) and (1,0) of the first tile; the rest is a fill colour.
    struct Case {
        const char *name;
        Image image;
        std::optional<gba::Colour> transparent;
        std::uint16_t first;
        std::uint16_t second;
    };
    Image colours = Image::argb32(8, 8, argb(10, 20, 30));
    testsupport::setPixel(colours, 0, 0, argb(255, 255, 255, 0));
    testsupport::setPixel(colours, 1, 0, argb(200, 100, 50, 1)); // almost clear is still a colour
    // Index 0 is transparent although its entry is opaque, entry 2 is clear by its alpha of 0, and
    // the fill uses entry 1, an opaque blue.
    Image indexed = Image::indexed8(8, 8, {argb(255, 0, 255), argb(0, 0, 255), argb(0, 255, 0, 0)});
    std::fill(indexed.indices.begin(), indexed.indices.end(), 1);
    testsupport::setIndex(indexed, 0, 0, 0); // index 0, an opaque magenta, is transparent
    testsupport::setIndex(indexed, 1, 0, 2); // an entry with alpha 0
    Image keyed = Image::argb32(8, 8, argb(1, 2, 3));
    testsupport::setPixel(keyed, 0, 0, argb(255, 0, 255));
    // Taking the top five bits of each channel, 250,2,251 becomes 31,0,31, the same 0x7C1F as
    // 255,0,255, so a magenta key catches both pixels.
    testsupport::setPixel(keyed, 1, 0, argb(250, 2, 251)); // the same 15-bit colour as 255,0,255
    Image twoColours = Image::indexed8(8, 8, {argb(0, 0, 0), argb(255, 255, 255)});
    std::fill(twoColours.indices.begin(), twoColours.indices.end(), 1);
    testsupport::setIndex(twoColours, 0, 0, 0);
    Image pastTheTable = twoColours;
    testsupport::setIndex(pastTheTable, 0, 0, 1);
    // The table has two entries, so index 7 has no colour and is expected as Transparent, while
    // (0,0) now uses entry 1, white.
    testsupport::setIndex(pastTheTable, 1, 0, 7); // a malformed file's index
    Image keyedTable = Image::indexed8(8, 8, {argb(0, 0, 0), argb(255, 0, 255), argb(9, 9, 9)});
    std::fill(keyedTable.indices.begin(), keyedTable.indices.end(), 2);
    // Both test pixels use entry 1, magenta, which the key 0x7C1F must match through the table;
    // the fill uses entry 2.
    testsupport::setIndex(keyedTable, 0, 0, 1);
    testsupport::setIndex(keyedTable, 1, 0, 1);
    const Case cases[] = {
        {"alpha 0 only", colours, std::nullopt, Transparent, gba::toColour(argb(200, 100, 50))},
        {"index 0 and clear entries", indexed, std::nullopt, Transparent, Transparent},
        {"a colour key compared in 15 bits", keyed, gba::toColour(argb(255, 0, 255)), Transparent, Transparent},
        {"no key", keyed, std::nullopt, 0x7C1F, 0x7C1F},
        {"a two-colour table, as a one-bit picture is read", twoColours, std::nullopt, Transparent, 0x7FFF},
        {"an index past the colour table", pastTheTable, std::nullopt, 0x7FFF, Transparent},
        {"a colour key in the colour table", keyedTable, gba::Colour{0x7C1F}, Transparent, Transparent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        // With true the sides must be multiples of 8, which every one-tile picture here meets.
        const std::optional<gba::TiledPicture> picture = gba::cutTiles(c.image, {c.transparent}, true, &error);
        ASSERT_TRUE(picture) << error;
        ASSERT_EQ(picture->tiles.size(), 1u);
        EXPECT_EQ(picture->tiles[0][0], c.first);
        EXPECT_EQ(picture->tiles[0][1], c.second);
        EXPECT_NE(picture->tiles[0][63], Transparent);
    }
}

// Tiles are numbered left to right, then top to bottom, and each tile's 64 pixels run row by row.
TEST(CutTiles, TilesRowByRowAndPixelsInTiles)
{
    // Each pixel's red channel is its x, green its y; the indexed picture
    // holds the same colours as a table of 256 entries, index y * 16 + x.
    Image colours = Image::argb32(16, 16);
    // A table of 256 entries lets y * 16 + x fit in one index byte for every pixel of the 16 x 16
    // picture.
    Image indexed = Image::indexed8(16, 16, std::vector<mason::Argb>(256));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            testsupport::setPixel(colours, x, y, argb(x * 8, y * 8, 0));
            indexed.colours[static_cast<std::size_t>(y * 16 + x)] = argb(x * 8, y * 8, 0);
            testsupport::setIndex(indexed, x, y, static_cast<std::uint8_t>(y * 16 + x));
        }
    }
    for (const Image &image : {colours, indexed}) {
        SCOPED_TRACE(image.indexed() ? "indexed" : "ARGB");
        // A null error pointer is passed here, on a call that succeeds.
        const std::optional<gba::TiledPicture> picture = gba::cutTiles(image, {}, true, nullptr);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->columns, 2);
        EXPECT_EQ(picture->rows, 2);
        // Tile 1 is the top-right one; its pixel (3, 5) is picture pixel (11, 5).
        EXPECT_EQ(picture->tiles[1][5 * 8 + 3], gba::toColour(argb(88, 40, 0)));
        // Tile 2 is the bottom-left one: its first pixel is picture pixel (0, 8), green 8 * 8 =
        // 64.
        EXPECT_EQ(picture->tiles[2][0], gba::toColour(argb(0, 64, 0)));
        // Tile 3's last pixel is (15, 15), so red and green are both 15 * 8 = 120.
        EXPECT_EQ(picture->tiles[3][63], gba::toColour(argb(120, 120, 0)));
    }
}

TEST(CutTiles, SidesNotMultiplesOfEight)
{
    const std::pair<int, int> sizes[] = {{9, 8}, {8, 12}, {7, 7}};
    for (const auto &[width, height] : sizes) {
        mason::Error error;
        const Image image = Image::argb32(width, height);
        EXPECT_FALSE(gba::cutTiles(image, {}, true, &error));
        // The message names the size as width x height.
        EXPECT_TRUE(contains(error, mason::concat(width, 'x', height)));
        EXPECT_TRUE(contains(error, "multiples of 8"));
        // A tile sheet keeps its whole tiles only.
        const std::optional<gba::TiledPicture> sheet = gba::cutTiles(image, {}, false, &error);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->columns, width / 8);
        EXPECT_EQ(sheet->rows, height / 8);
    }
}

TEST(CutTiles, EmptyAndMalformedPicturesAreErrors)
{
    // 63 indices for 64 pixels, then 64 ARGB pixels for 128, then an indexed format with no
    // indices at all.
    Image fewIndices = Image::indexed8(8, 8, {argb(0, 0, 0)});
    fewIndices.indices.resize(63);
    Image fewPixels = Image::argb32(16, 8);
    fewPixels.pixels.resize(64);
    Image indexedWithPixels = Image::argb32(8, 8);
    indexedWithPixels.format = Image::Format::Indexed8;
    const std::pair<Image, const char *> cases[] = {
        {Image{}, "the picture is empty"},
        {Image::argb32(0, 8), "the picture is empty"},
        {fewIndices, "the picture's pixels do not match its size"},
        {fewPixels, "the picture's pixels do not match its size"},
        {indexedWithPixels, "the picture's pixels do not match its size"},
    };
    for (const auto &[image, message] : cases) {
        SCOPED_TRACE(message);
        mason::Error error;
        EXPECT_FALSE(gba::cutTiles(image, {}, false, &error));
        EXPECT_EQ(error, message);
    }
    // Sides that are not multiples of 8 do not matter to holdsItsPixels, nor does an empty colour
    // table.
    EXPECT_TRUE(gba::holdsItsPixels(Image::argb32(3, 5)));
    EXPECT_TRUE(gba::holdsItsPixels(Image::indexed8(3, 5, {})));
}

TEST(AssembleFromSheet, CellsEmptyCellsAndNumbersPastTheSheet)
{
    gba::TiledPicture sheet;
    sheet.columns = 2;
    sheet.rows = 1;
    // The two tiles are filled with 1 and 2, so each map cell shows which tile it took.
    sheet.tiles.resize(2);
    sheet.tiles[0].fill(1);
    sheet.tiles[1].fill(2);
    mason::Error error;
    // Cells run row by row over the 2 x 2 map: tile 1, empty (-1), tile 0, tile 1.
    const std::optional<gba::TiledPicture> map = gba::assembleFromSheet(sheet, {1, -1, 0, 1}, 2, 2, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->tiles[0][0], 2);
    EXPECT_EQ(map->tiles[1][63], Transparent);
    EXPECT_EQ(map->tiles[2][10], 1);

    const std::pair<int, const char *> bad[]
        = {{2, "cell (1, 0) holds tile 2, outside the 2 tiles of the sheet"}, {-2, "cell (1, 0) holds tile -2"}};
    for (const auto &[tile, message] : bad) {
        EXPECT_FALSE(gba::assembleFromSheet(sheet, {0, tile}, 2, 1, &error));
        EXPECT_TRUE(contains(error, message));
    }
    // Three cells for a 2 x 2 map do not match its size.
    EXPECT_FALSE(gba::assembleFromSheet(sheet, {0, 1, 0}, 2, 2, &error));
    EXPECT_EQ(error, "the map's cells do not match its size");
}

} // namespace
