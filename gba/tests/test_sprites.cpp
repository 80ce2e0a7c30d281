#include "gba/sprites.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The console's table: shape (square, wide, tall) by size, in pixels.
TEST(GbaSprites, TheTwelveSizes)
{
    const struct {
        int width, height;
        std::optional<gba::ObjSize> size;
    } cases[] = {
        {8, 8, gba::ObjSize{0, 0}},   {16, 16, gba::ObjSize{0, 1}}, {32, 32, gba::ObjSize{0, 2}},
        {64, 64, gba::ObjSize{0, 3}}, {16, 8, gba::ObjSize{1, 0}},  {32, 8, gba::ObjSize{1, 1}},
        {32, 16, gba::ObjSize{1, 2}}, {64, 32, gba::ObjSize{1, 3}}, {8, 16, gba::ObjSize{2, 0}},
        {8, 32, gba::ObjSize{2, 1}},  {16, 32, gba::ObjSize{2, 2}}, {32, 64, gba::ObjSize{2, 3}},
        {64, 16, std::nullopt},       {16, 64, std::nullopt},       {24, 24, std::nullopt},
        {0, 0, std::nullopt},         {128, 128, std::nullopt},     {-8, -8, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(gba::objSizeOf(c.width, c.height), c.size);
        if (c.size) {
            EXPECT_EQ(gba::objDimensions(*c.size), std::make_pair(c.width, c.height));
        }
    }
}

// Attribute 0: y 160, 256 colours in bit 13, shape in 14-15; attribute 1:
// x 240, size in 14-15; attribute 2: tile and bank.
TEST(GbaSprites, AttributeHalfwords)
{
    const struct {
        gba::ObjSprite sprite;
        int tile;
        std::array<std::uint16_t, 4> expected;
    } cases[] = {
        {{0, {0, 0}, false, 0, 0}, 0, {0x00A0, 0x00F0, 0x0000, 0}},
        {{0, {1, 3}, false, 15, 0}, 1023, {0x40A0, 0xC0F0, 0xF3FF, 0}},
        {{0, {2, 1}, true, 0, 0}, 514, {0xA0A0, 0x40F0, 0x0202, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gba::objAttributes(c.sprite, c.tile), c.expected);
}

// The layout refuses memory of another size and sprites reaching outside the
// grid, and in 1d puts each sprite's tiles right after the last one's, a
// 256-colour sprite on an odd unit too.
TEST(GbaSprites, LayoutChecksAndPads)
{
    std::vector<std::uint8_t> memory(gba::ObjMemoryBytes);
    std::iota(memory.begin(), memory.end(), 0);
    std::string error;
    EXPECT_FALSE(gba::layoutSprites(std::span(memory).first(100), {}, gba::ObjMapping::OneD, &error));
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

} // namespace
