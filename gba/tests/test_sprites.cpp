#include "gba/sprites.h"
#include "gba/tests/gbatests.h"
#include "testsupport/gbapictures.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The layout refuses memory of another size and sprites reaching outside the
// grid, and in 1d puts each sprite's tiles right after the last one's, a
// 256-colour sprite on an odd unit too.
TEST(GbaSprites, LayoutChecksAndPads)
{
    mason::Bytes memory(gba::ObjMemoryBytes);
    std::iota(memory.begin(), memory.end(), 0);
    mason::Error error;
    EXPECT_FALSE(gba::layoutSprites(mason::ByteView(memory).first(100), {}, gba::ObjMapping::OneD, &error));
    EXPECT_EQ(error, "the sprite memory is 100 bytes, not 32768");

    const struct {
        gba::ObjSprite sprite;
        const char *error;
    } faults[] = {
        {{3, {0, 3}, false, 0, 25}, "sprite 3: its tiles reach past the 32 x 32 grid of sprite memory"},
        {{4, {0, 3}, true, 0, 18}, "sprite 4: its tiles reach past the 32 x 32 grid of sprite memory"},
        {{5, {2, 3}, false, 0, 32 * 25}, "sprite 5: its tiles reach past the 32 x 32 grid of sprite memory"},
        {{6, {0, 0}, false, 0, 1024}, "sprite 6: its tiles reach past the 32 x 32 grid of sprite memory"},
        {{7, {0, 0}, false, 0, -1}, "sprite 7: its tiles reach past the 32 x 32 grid of sprite memory"},
        {{8, {3, 0}, false, 0, 0}, "sprite 8: no sprite size of the console"},
    };
    for (const auto &fault : faults) {
        for (const gba::ObjMapping mapping : {gba::ObjMapping::OneD, gba::ObjMapping::TwoD}) {
            error.clear();
            EXPECT_FALSE(gba::layoutSprites(memory, {fault.sprite}, mapping, &error));
            EXPECT_EQ(error, fault.error);
        }
    }

    // An 8x8 16-colour sprite at unit 40, then an 8x16 256-colour one at unit
    // 70: one tile, then two 64-byte tiles from rows 2 and 3 of the grid.
    const std::vector<gba::ObjSprite> sprites = {{0, {0, 0}, false, 2, 40}, {1, {2, 0}, true, 0, 70}};
    const std::optional<gba::ObjSet> set = gba::layoutSprites(memory, sprites, gba::ObjMapping::OneD, &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->units, 5);
    std::vector<std::uint8_t> expected(memory.begin() + 40 * 32, memory.begin() + 41 * 32);
    expected.insert(expected.end(), memory.begin() + 70 * 32, memory.begin() + 72 * 32);
    expected.insert(expected.end(), memory.begin() + 102 * 32, memory.begin() + 104 * 32);
    EXPECT_EQ(set->tiles, expected);
    EXPECT_EQ(set->attributes, (std::vector<std::uint16_t>{0x00A0, 0x00F0, 0x2000, 0, 0xA0A0, 0x00F0, 0x0001, 0}));

    const std::optional<gba::ObjSet> two = gba::layoutSprites(memory, sprites, gba::ObjMapping::TwoD, &error);
    ASSERT_TRUE(two) << error;
    EXPECT_EQ(two->tiles, memory);
    EXPECT_EQ(two->attributes, (std::vector<std::uint16_t>{0x00A0, 0x00F0, 0x2028, 0, 0xA0A0, 0x00F0, 0x0046, 0}));
}

// The 4bpp pixel (x, y) of a frame as the console shows it from the frame
// table's entry: the unit of its first tile, one tile after another in the
// one-dimensional order, and the palette bank. 0 for a transparent pixel.
gba::Colour framePixel(const gba::FrameSet &set, int frame, int width, int x, int y)
{
    const std::uint16_t entry = set.frameTable[static_cast<std::size_t>(frame)];
    const int tile = (entry & 0x3FF) + y / 8 * (width / 8) + x / 8;
    const std::uint8_t pair = set.tiles[static_cast<std::size_t>(tile * 32 + y % 8 * 4 + x % 8 / 2)];
    const int index = x % 2 == 0 ? pair & 15 : pair >> 4;
    if (index == 0)
        return gba::Transparent;
    const std::size_t at = static_cast<std::size_t>((entry >> 12) * 16 + index) * 2;
    return static_cast<gba::Colour>(set.palette[at] | set.palette[at + 1] << 8);
}

// Three 8 x 16 frames: the first two alike, the third of other colours, one
// pixel of each transparent.
TEST(ConvertFrames, FramesDecodeBackAndLikeFramesShareTiles)
{
    mason::Image image = mason::Image::argb32(24, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            const int frame = x / 8;
            // Eight colours a frame: two across and four down, or eight down.
            const mason::Argb colour
                = frame < 2 ? mason::argb(x % 8 / 4 * 128, y / 4 * 64, 0) : mason::argb(0, 0, y / 2 * 32);
            testsupport::setPixel(image, x, y, x % 8 == 3 && y == 5 ? mason::argb(0, 0, 0, 0) : colour);
        }
    }
    for (const bool dedup : {false, true}) {
        SCOPED_TRACE(dedup ? "deduplicated" : "every frame");
        gba::FrameOptions options;
        options.width = 8;
        options.height = 16;
        options.dedup = dedup;
        options.firstBank = 2;
        mason::Error error;
        const std::optional<gba::FrameSet> set = gba::convertFrames(image, {}, "walk.png", options, &error);
        ASSERT_TRUE(set) << error;
        EXPECT_EQ(set->size, (gba::ObjSize{gba::ObjTall, 0}));
        EXPECT_EQ(set->frames, 3);
        EXPECT_EQ(set->stored, dedup ? 2 : 3);
        EXPECT_EQ(set->tiles.size(), static_cast<std::size_t>(set->stored) * 2 * 32);
        ASSERT_EQ(set->frameTable.size(), 3u);
        EXPECT_EQ(set->frameTable[1] & 0x3FF, dedup ? 0 : 2);
        EXPECT_EQ(set->frameTable[2] & 0x3FF, dedup ? 2 : 4);
        EXPECT_GE(set->frameTable[0] >> 12, 2); // banks from the first bank on
        // The palette as built starts at bank 0: take off the first bank.
        gba::FrameSet shown = *set;
        for (std::uint16_t &entry : shown.frameTable)
            entry = static_cast<std::uint16_t>(entry - (options.firstBank << 12));
        for (int frame = 0; frame < 3; ++frame) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const mason::Argb rgb = image.pixel(frame * 8 + x, y);
                    const gba::Colour expected = mason::alphaOf(rgb) == 0 ? gba::Transparent : gba::toColour(rgb);
                    ASSERT_EQ(framePixel(shown, frame, 8, x, y), expected)
                        << "frame " << frame << " (" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST(ConvertFrames, LimitsAreErrorsNamingThePicture)
{
    // 16 colours in the second 8 x 8 frame.
    mason::Image sixteen = mason::Image::argb32(16, 8, mason::argb(0, 255, 0));
    for (int i = 0; i < 16; ++i)
        testsupport::setPixel(sixteen, 8 + i % 8, i / 8, mason::argb(i * 16, 255, 0));
    // Nine 64 x 64 frames of 256 colours, each its own: 128 units a frame.
    mason::Image large = mason::Image::argb32(9 * 64, 64, mason::argb(0, 0, 255));
    for (int frame = 0; frame < 9; ++frame)
        testsupport::setPixel(large, frame * 64 + frame, 0, mason::argb(255, 0, 0));
    struct Case {
        const char *name;
        mason::Image image;
        int width, height, bpp;
        std::optional<std::vector<gba::Colour>> palette;
        const char *message;
    };
    const Case cases[] = {
        {"no such size", sixteen, 24, 8, 4, std::nullopt,
         "a.png: 24x8 is no sprite size of the console (8x8, 16x16, 32x32, 64x64, 16x8, 32x8, 32x16, 64x32, 8x16, "
         "8x32, 16x32, 32x64)"},
        {"not whole frames", mason::Image::argb32(20, 8), 8, 8, 4, std::nullopt,
         "a.png is 20x8 pixels, not a whole number of 8x8 frames"},
        {"an empty picture", mason::Image{}, 8, 8, 4, std::nullopt,
         "a.png is 0x0 pixels, not a whole number of 8x8 frames"},
        {"a depth of 5", sixteen, 8, 8, 5, std::nullopt, "the depth must be 4 or 8 bits a pixel"},
        {"16 colours at 4bpp", sixteen, 8, 8, 4, std::nullopt,
         "a.png: the frame at (8, 0) has 16 colours, more than the 15 of a 4bpp palette bank"},
        {"a colour not in the palette", sixteen, 8, 8, 8, std::vector<gba::Colour>{0, 0x03E0},
         "a.png: the frame at (8, 0) has the colour 0x03e2 (BGR555), which is not in the palette"},
        {"past 32 KiB", large, 64, 64, 8, std::nullopt,
         "a.png: the frames take more than the 32768 bytes of sprite memory (36864 bytes by frame 8)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gba::FrameOptions options;
        options.width = c.width;
        options.height = c.height;
        options.bpp = c.bpp;
        options.palette = c.palette;
        mason::Error error;
        EXPECT_FALSE(gba::convertFrames(c.image, {}, "a.png", options, &error));
        EXPECT_EQ(error, c.message);
    }
    // Eight of the large frames fit exactly.
    gba::FrameOptions options;
    options.width = 64;
    options.height = 64;
    options.bpp = 8;
    mason::Image eight = mason::Image::argb32(8 * 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 8 * 64; ++x)
            testsupport::setPixel(eight, x, y, large.pixel(x, y));
    mason::Error error;
    const std::optional<gba::FrameSet> set = gba::convertFrames(eight, {}, "a.png", options, &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->tiles.size(), static_cast<std::size_t>(gba::ObjMemoryBytes));
}

} // namespace
