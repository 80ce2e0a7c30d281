/*
 * Checks gba::cutTileSheet, which cuts tiles of any multiple-of-8 size out of a sheet picture past
 * a margin and spacing and splits each into 8 x 8 parts. It also checks
 * gba::assembleFromTileSheets, which lays those tiles into a map with flips per cell. Two picture
 * makers tie every pixel's colour to its place, so shownPixel can compare any pixel, after cutting
 * or flipping, with the source pixel it must come from. The last test carries randomly flipped
 * cells through gba::convertBackground under each deduplication mode and the affine layout. It
 * then decodes the result and compares it with an image flipped directly from the art.
 */
#include "testsupport/gbapictures.h"

#include "gba/convert.h"
#include "gba/tilesheets.h"
#include "testsupport/gbadecode.h"

#include "common/image.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The pixel (x, y) of a tiled picture, as a cell shows it (flips applied).
std::uint16_t shownPixel(const gba::TiledPicture &picture, int x, int y)
{
    // Parts are stored row by row, columns to a row, so the cell holding (x, y) is y / 8 * columns
    // + x / 8; a flips vector shorter than the cells counts as no flips.
    const std::size_t cell = static_cast<std::size_t>(y / 8 * picture.columns + x / 8);
    const std::uint8_t flips = cell < picture.flips.size() ? picture.flips[cell] : 0;
    // A horizontal flip reads column 7 - x % 8 of the stored tile, so shown pixel 0 comes from
    // stored pixel 7; the vertical flip does the same on rows.
    const int inX = (flips & gba::FlipH) ? 7 - x % 8 : x % 8;
    const int inY = (flips & gba::FlipV) ? 7 - y % 8 : y % 8;
    return picture.tiles[cell][static_cast<std::size_t>(inY * 8 + inX)];
}

// A sheet picture whose every pixel tells where it is: red its x, green its
// y (both steps of 8, exact in 15 bits), blue 248 except for the key colour.
mason::Image coordinatePicture(int width, int height)
{
    mason::Image image = mason::Image::argb32(width, height);
    // Steps of 8 survive the drop to five bits a channel unchanged; red and green wrap every 32
    // pixels, so pixels 32 apart share a colour. Blue 248 keeps each pixel off the key 0xFF00FF,
    // whose blue is 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            testsupport::setPixel(image, x, y, mason::argb(x * 8 % 256, y * 8 % 256, 248));
    return image;
}

// An indexed picture of the same size: a colour table of 256 entries, 0
// black, 1 the key colour magenta, the others never magenta; the pixels take
// entries 2-255 by their place.
mason::Image indexedPicture(int width, int height)
{
    mason::Image image = mason::Image::indexed8(width, height, {mason::argb(0, 0, 0), mason::argb(255, 0, 255)});
    // Entries 2-255 vary red and green by the index and keep blue at 248.
    for (int i = 2; i < 256; ++i)
        image.colours.push_back(mason::argb(i, i * 37 % 256, 248));
    // 2 + (x * 7 + y * 13) % 254 stays within 2-255, so indices 0 and 1 appear only where a test
    // sets them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            testsupport::setIndex(image, x, y, static_cast<std::uint8_t>(2 + (x * 7 + y * 13) % 254));
    return image;
}

TEST(TileSheets, TilesAreCutPastMarginsAndSpacingWithTheKeyColourTransparent)
{
    struct Case {
        const char *name;
        gba::SheetGeometry geometry;
        int width;
        int height;
        int across; // tiles a row expected
        int count;
    };
    // With margin 2 and spacing 1, columns start at 2, 11 and 20, the last ending at pixel 27 of
    // 29, so no right margin is needed; rows start at 2 and 11. With margin 1 and spacing 3,
    // columns start at 1 and 20, and one at 39 would end at 54, past 50; a second row at 20 would
    // end at 35, past 30, so 2 tiles remain.
    const Case cases[] = {
        {"8 x 8 side by side", {8, 8, 0, 0}, 24, 16, 3, 6},
        {"8 x 8, margin 2, spacing 1", {8, 8, 2, 1}, 29, 20, 3, 6},
        {"16 x 16, margin 1, spacing 3, a partial tile left out", {16, 16, 1, 3}, 50, 30, 2, 2},
        {"16 x 8", {16, 8, 0, 0}, 32, 16, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const gba::SheetGeometry &g = c.geometry;
        // The first tile's top-left pixel is the key colour; in the indexed
        // sheet the pixel beside it is index 0, transparent as well.
        mason::Image argb = coordinatePicture(c.width, c.height);
        // The key goes in the first tile only, so that tile's (0, 0) is the one pixel cleared by
        // colour.
        testsupport::setPixel(argb, g.margin, g.margin, mason::argb(255, 0, 255));
        mason::Image indexed = indexedPicture(c.width, c.height);
        testsupport::setIndex(indexed, g.margin, g.margin, 1);
        testsupport::setIndex(indexed, g.margin + 1, g.margin, 0);
        for (const mason::Image &image : {argb, indexed}) {
            SCOPED_TRACE(image.indexed() ? "indexed" : "ARGB");
            mason::Error error;
            // The fourth argument is the colour key, magenta as 0xRRGGBB.
            const std::optional<gba::TileSheet> sheet = gba::cutTileSheet(image, g, {}, 0xFF00FFu, &error);
            ASSERT_TRUE(sheet) << error;
            EXPECT_EQ(sheet->tilesAcross, c.across);
            EXPECT_EQ(sheet->tileCount, c.count);
            // Each tile splits into tileWidth / 8 by tileHeight / 8 parts of 8 x 8.
            EXPECT_EQ(sheet->partsAcross, g.tileWidth / 8);
            EXPECT_EQ(sheet->partsDown, g.tileHeight / 8);
            for (int tile = 0; tile < c.count; ++tile) {
                // left and top find the tile in the sheet past margin and spacing; packedX and
                // packedY find it in the parts, where tiles lie side by side, across to a row,
                // with no gaps.
                const int left = g.margin + tile % c.across * (g.tileWidth + g.spacing);
                const int top = g.margin + tile / c.across * (g.tileHeight + g.spacing);
                for (int y = 0; y < g.tileHeight; ++y) {
                    for (int x = 0; x < g.tileWidth; ++x) {
                        const int packedX = tile % c.across * g.tileWidth + x;
                        const int packedY = tile / c.across * g.tileHeight + y;
                        // Only the key pixel and, in the indexed sheet, index 0 beside it are
                        // cleared; every other pixel must keep its colour in 15 bits.
                        const bool clear = (tile == 0 && x == 0 && y == 0)
                            || (image.indexed()
                                && image.indices[static_cast<std::size_t>((top + y) * image.width + left + x)] == 0);
                        const std::uint16_t expected
                            = clear ? gba::Transparent : gba::toColour(image.pixel(left + x, top + y));
                        ASSERT_EQ(shownPixel(sheet->parts, packedX, packedY), expected)
                            << "tile " << tile << " at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
    // Sides of 12 and 0 are refused; margin 1 leaves a 16 x 16 tile no room in 16 x 16 pixels; a
    // spacing of -1 gives the same message as an empty picture.
    const struct {
        mason::Image image;
        gba::SheetGeometry geometry;
        const char *message;
    } faults[] = {
        {coordinatePicture(16, 16), {12, 8, 0, 0}, "the tiles are 12 x 8 pixels; both sides must be multiples of 8"},
        {coordinatePicture(16, 16), {8, 0, 0, 0}, "the tiles are 8 x 0 pixels; both sides must be multiples of 8"},
        {coordinatePicture(16, 16), {16, 16, 1, 0}, "the 16 x 16 picture holds no whole tile of 16 x 16"},
        {coordinatePicture(16, 16), {8, 8, 0, -1}, "the sheet is empty"},
        {mason::Image{}, {8, 8, 0, 0}, "the sheet is empty"},
        {mason::Image::indexed8(8, 8, {}), {8, 8, 0, 0}, "the picture's pixels do not match its size"},
    };
    // fault is copied so the indexed picture can lose an index without touching the const table,
    // leaving 63 indices for 64 pixels.
    for (auto fault : faults) {
        SCOPED_TRACE(fault.message);
        mason::Error error;
        if (fault.image.indexed())
            fault.image.indices.pop_back();
        // No key is given here; {} stands in its place.
        EXPECT_FALSE(gba::cutTileSheet(fault.image, fault.geometry, {}, {}, &error));
        EXPECT_EQ(error, fault.message);
    }
}

TEST(TileSheets, AFlippedLargeTileMovesItsPartsAndMirrorsEach)
{
    // A sheet of two 16 x 16 tiles; the map is 3 x 1 cells: tile 1
    // mirrored left to right, empty, tile 0 upside down.
    const mason::Image image = coordinatePicture(32, 16);
    mason::Error error;
    // Tile 0 covers x 0-15 of the picture, tile 1 x 16-31.
    const std::optional<gba::TileSheet> sheet = gba::cutTileSheet(image, {16, 16, 0, 0}, {}, {}, &error);
    ASSERT_TRUE(sheet) << error;
    // A first field of -1 leaves the middle cell empty.
    const std::vector<gba::SheetCell> cells = {{0, 1, gba::FlipH}, {-1, 0, 0}, {0, 0, gba::FlipV}};
    // 3 x 1 cells whose tiles are 2 x 2 parts give a picture of 6 x 2 parts.
    const std::optional<gba::TiledPicture> picture = gba::assembleFromTileSheets({*sheet}, cells, 3, 1, 2, 2, &error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->columns, 6);
    ASSERT_EQ(picture->rows, 2);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 48; ++x) {
            std::uint16_t expected = gba::Transparent;
            // Flipping the whole 16-pixel tile swaps its two parts and mirrors each: shown x 0
            // takes sheet x 31, shown x 15 takes sheet x 16.
            if (x < 16)
                expected = gba::toColour(image.pixel(16 + 15 - x, y));
            else if (x >= 32)
                expected = gba::toColour(image.pixel(x - 32, 15 - y));
            ASSERT_EQ(shownPixel(*picture, x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
    // Tile 2 is past the sheet's two tiles.
    EXPECT_FALSE(gba::assembleFromTileSheets({*sheet}, {{0, 2, 0}}, 1, 1, 2, 2, &error));
    EXPECT_EQ(error, "cell (0, 0) holds tile 2, outside its sheet");
    // Parts of 1 x 1 make the map's tiles 8 x 8, which do not match the sheet's 16 x 16.
    EXPECT_FALSE(gba::assembleFromTileSheets({*sheet}, {{0, 0, 0}}, 1, 1, 1, 1, &error));
    EXPECT_EQ(error, "a sheet's tiles are 16 x 16 pixels, the map's 8 x 8");
    // A 2 x 1 map needs two cells, not one.
    EXPECT_FALSE(gba::assembleFromTileSheets({*sheet}, {{0, 0, 0}}, 2, 1, 2, 2, &error));
    EXPECT_EQ(error, "the map's cells do not match its size");
}

TEST(TileSheets, FlippedCellsDecodeBackInEveryModeAndOnAffineMaps)
{
    // 16 x 16 cells of eight distinct tiles, each cell flipped at random.
    const mason::Image art = testsupport::hiddenBankPicture(2, 8, 1, 6, 12, 4);
    mason::Error error;
    // Cut at 8 x 8, tile n of the art covers x from n * 8 over rows 0-7, as the expected image
    // below reads it.
    const std::optional<gba::TileSheet> sheet = gba::cutTileSheet(art, {8, 8, 0, 0}, {}, {}, &error);
    ASSERT_TRUE(sheet) << error;
    // A fixed seed keeps the cells, and with them the tile counts, the same on every run.
    std::mt19937 random(9);
    std::vector<gba::SheetCell> cells;
    for (int i = 0; i < 256; ++i)
        cells.push_back({0, static_cast<int>(random() % 8), static_cast<std::uint8_t>(random() % 4)});
    const std::optional<gba::TiledPicture> picture = gba::assembleFromTileSheets({*sheet}, cells, 16, 16, 1, 1, &error);
    ASSERT_TRUE(picture) << error;
    // The expected image flips the art's pixels directly, without the library, so assembly and
    // conversion are checked together.
    mason::Image expected = mason::Image::argb32(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const gba::SheetCell &cell = cells[static_cast<std::size_t>(y / 8 * 16 + x / 8)];
            const int fromX = cell.tile * 8 + ((cell.flips & gba::FlipH) ? 7 - x % 8 : x % 8);
            const int fromY = (cell.flips & gba::FlipV) ? 7 - y % 8 : y % 8;
            testsupport::setPixel(expected, x, y, art.pixel(fromX, fromY));
        }

    struct Case {
        const char *name;
        gba::DedupMode dedup;
        gba::LayoutChoice layout;
        int tiles; // stored tiles expected
    };
    // Without deduplication each of the 256 cells keeps its own tile; Exact and Flips both come to
    // the sheet's 8, because the assembled cells hold unflipped tiles with separate flips. Affine
    // maps have no flip bits, so the count depends on the random flips and need only exceed 8.
    const Case cases[] = {
        {"no deduplication", gba::DedupMode::None, gba::LayoutChoice::Flat, 256},
        {"exact copies: the sheet's tiles once, flips from the cells", gba::DedupMode::Exact, gba::LayoutChoice::Flat,
         8},
        {"mirror images too", gba::DedupMode::Flips, gba::LayoutChoice::Flat, 8},
        {"affine, where flips are stored as tiles", gba::DedupMode::Flips, gba::LayoutChoice::Affine, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gba::BackgroundOptions options;
        options.dedup = c.dedup;
        options.layout = c.layout;
        // Affine backgrounds on the console use 256 colours only.
        if (c.layout == gba::LayoutChoice::Affine)
            options.bpp = 8;
        const std::optional<gba::Background> background
            = gba::convertBackground({{"flipped", *picture}}, options, &error);
        ASSERT_TRUE(background) << error;
        if (c.tiles >= 0)
            EXPECT_EQ(background->tilesAfter, c.tiles);
        else
            EXPECT_GT(background->tilesAfter, 8);
        testsupport::GbaScreen screen;
        screen.columns = 16;
        screen.rows = 16;
        screen.bpp = options.bpp;
        screen.affine = c.layout == gba::LayoutChoice::Affine;
        // The map is decoded as one 16 x 16 block, not split into screenblocks.
        screen.screenblocks = false;
        const std::optional<mason::Image> decoded = testsupport::decodeGbaBackground(
            background->tiles, background->palette, background->maps[0], screen, &error);
        ASSERT_TRUE(decoded) << error;
        // The expected image is reduced to 15 bits first, since the background holds BGR555 only;
        // an empty string means no pixel differs.
        EXPECT_EQ(testsupport::pixelDifferences(*decoded, testsupport::reducedTo15Bits(expected)), "");
    }
}

} // namespace
