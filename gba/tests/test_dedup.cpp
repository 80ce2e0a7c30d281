/*
 * Checks tile mirroring and the three deduplication modes. flipped must mirror a tile's 8x8
 * pixels. dedupTiles must return the stored tiles and one reference per input, whose index and
 * flip flags, applied to the stored tile, rebuild that input. The ramp tile has 64 distinct
 * values, so every mirror image differs from the original and a wrong flip shows.
 */
#include "gba/dedup.h"

#include <gtest/gtest.h>

namespace {

using gba::DedupMode;
using gba::IndexedTile;

// A tile with no symmetry: every pixel its own value.
IndexedTile ramp()
{
    // Pixel i sits at row i / 8, column i % 8, and holds i, so a pixel's value shows where it came
    // from.
    IndexedTile tile;
    for (std::size_t i = 0; i < 64; ++i)
        tile[i] = static_cast<std::uint8_t>(i);
    return tile;
}

TEST(Flipped, MirrorsPixels)
{
    const IndexedTile tile = ramp();
    // Pixel 0 flipped horizontally is row 0, column 7, value 7. Flipped vertically it is row 7,
    // column 0, value 56, and flipped both ways it is 63. Pixel 9 (row 1, column 1) flipped
    // horizontally is column 6 of row 1: 8 + 6 = 14.
    EXPECT_EQ(gba::flipped(tile, true, false)[0], 7);
    EXPECT_EQ(gba::flipped(tile, false, true)[0], 56);
    EXPECT_EQ(gba::flipped(tile, true, true)[0], 63);
    EXPECT_EQ(gba::flipped(tile, true, false)[9], 14);
    EXPECT_EQ(gba::flipped(gba::flipped(tile, true, true), true, true), tile);
}

TEST(Dedup, FindsCopiesAndMirrorImagesByMode)
{
    const IndexedTile a = ramp();
    IndexedTile b = ramp();
    // b differs from a in one pixel, so it matches no flip of a and stays a tile of its own.
    b[0] = 200;
    // The inputs: a, a, a mirrored each way, b, a again.
    const std::vector<IndexedTile> tiles
        = {a, a, gba::flipped(a, true, false), gba::flipped(a, false, true), gba::flipped(a, true, true), b, a};
    struct Case {
        DedupMode mode;
        std::size_t stored;
        std::vector<std::tuple<int, bool, bool>> refs;
    };
    // None stores all seven inputs. Exact folds the two later copies of a into entry 0, storing 5.
    // Flips also folds the three mirror images into entry 0 with matching flags, leaving only a
    // and b.
    const Case cases[] = {
        {DedupMode::None,
         7,
         {{0, false, false},
          {1, false, false},
          {2, false, false},
          {3, false, false},
          {4, false, false},
          {5, false, false},
          {6, false, false}}},
        {DedupMode::Exact,
         5,
         {{0, false, false},
          {0, false, false},
          {1, false, false},
          {2, false, false},
          {3, false, false},
          {4, false, false},
          {0, false, false}}},
        {DedupMode::Flips,
         2,
         {{0, false, false},
          {0, false, false},
          {0, true, false},
          {0, false, true},
          {0, true, true},
          {1, false, false},
          {0, false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const gba::DedupResult result = gba::dedupTiles(tiles, c.mode);
        EXPECT_EQ(result.tiles.size(), c.stored);
        ASSERT_EQ(result.refs.size(), c.refs.size());
        for (std::size_t i = 0; i < c.refs.size(); ++i) {
            const auto [index, h, v] = c.refs[i];
            EXPECT_EQ(result.refs[i].index, index) << "tile " << i;
            EXPECT_EQ(result.refs[i].hflip, h) << "tile " << i;
            EXPECT_EQ(result.refs[i].vflip, v) << "tile " << i;
            // The stored tile flipped as the reference says is the input.
            EXPECT_EQ(gba::flipped(result.tiles[static_cast<std::size_t>(index)], h, v), tiles[i]) << "tile " << i;
        }
    }
}

TEST(Dedup, SymmetricTileIsStoredUnflipped)
{
    IndexedTile tile{};
    tile[0] = tile[7] = 3; // symmetric left to right
    // The second copy matches both unflipped and flipped left to right; the test requires the
    // unflipped match.
    const gba::DedupResult result = gba::dedupTiles({tile, tile}, DedupMode::Flips);
    ASSERT_EQ(result.tiles.size(), 1u);
    EXPECT_FALSE(result.refs[1].hflip);
    EXPECT_FALSE(result.refs[1].vflip);
}

TEST(Dedup, ManyDistinctTilesStayDistinct)
{
    // 4096 tiles that differ in two bytes: hashing must not merge any.
    std::vector<IndexedTile> tiles;
    for (int i = 0; i < 4096; ++i) {
        IndexedTile tile{};
        // Bytes 10 and 53 hold the low and high bytes of i, so all 4096 tiles differ and Exact
        // must keep each one.
        tile[10] = static_cast<std::uint8_t>(i & 0xFF);
        tile[53] = static_cast<std::uint8_t>(i >> 8);
        tiles.push_back(tile);
    }
    const gba::DedupResult result = gba::dedupTiles(tiles, DedupMode::Exact);
    EXPECT_EQ(result.tiles.size(), 4096u);
}

} // namespace
