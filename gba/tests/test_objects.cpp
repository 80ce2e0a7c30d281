#include "gba/objects.h"

#include <gtest/gtest.h>

namespace {

// Character memory: 32 KiB of 32-byte units, a 32 x 32 grid of them.
static_assert(gba::ObjMemoryBytes == 32 * 1024);
static_assert(gba::ObjUnits * gba::ObjUnitBytes == gba::ObjMemoryBytes);
static_assert(gba::ObjGridSide * gba::ObjGridSide == gba::ObjUnits);

// The console's table of sprite sizes: shape (square, wide, tall) by size, in
// pixels, with the name messages use and the units of character memory a
// sprite takes in 16 and 256 colours; and sizes the console lacks.
TEST(ObjSizes, TheTwelveSizes)
{
    const struct {
        int width, height;
        std::optional<gba::ObjSize> size;
        const char *name;
        int units16;
    } cases[] = {
        {8, 8, gba::ObjSize{gba::ObjSquare, 0}, "8x8", 1},
        {16, 16, gba::ObjSize{gba::ObjSquare, 1}, "16x16", 4},
        {32, 32, gba::ObjSize{gba::ObjSquare, 2}, "32x32", 16},
        {64, 64, gba::ObjSize{gba::ObjSquare, 3}, "64x64", 64},
        {16, 8, gba::ObjSize{gba::ObjWide, 0}, "16x8", 2},
        {32, 8, gba::ObjSize{gba::ObjWide, 1}, "32x8", 4},
        {32, 16, gba::ObjSize{gba::ObjWide, 2}, "32x16", 8},
        {64, 32, gba::ObjSize{gba::ObjWide, 3}, "64x32", 32},
        {8, 16, gba::ObjSize{gba::ObjTall, 0}, "8x16", 2},
        {8, 32, gba::ObjSize{gba::ObjTall, 1}, "8x32", 4},
        {16, 32, gba::ObjSize{gba::ObjTall, 2}, "16x32", 8},
        {32, 64, gba::ObjSize{gba::ObjTall, 3}, "32x64", 32},
        {64, 16, std::nullopt, "", 0},
        {16, 64, std::nullopt, "", 0},
        {24, 24, std::nullopt, "", 0},
        {0, 0, std::nullopt, "", 0},
        {128, 128, std::nullopt, "", 0},
        {-8, -8, std::nullopt, "", 0},
    };
    std::size_t listed = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(gba::objSizeOf(c.width, c.height), c.size);
        if (!c.size)
            continue;
        EXPECT_TRUE(gba::isObjSize(*c.size));
        EXPECT_EQ(gba::objDimensions(*c.size), std::make_pair(c.width, c.height));
        EXPECT_EQ(gba::objSizeName(*c.size), c.name);
        EXPECT_EQ(gba::objUnits(*c.size, false), c.units16);
        EXPECT_EQ(gba::objUnits(*c.size, true), 2 * c.units16);
        // The list of the twelve holds them in the console's order.
        ASSERT_LT(listed, gba::ObjSizes.size());
        EXPECT_EQ(gba::ObjSizes[listed++], *c.size);
    }
    EXPECT_EQ(listed, gba::ObjSizes.size());
    EXPECT_EQ(gba::objSizeNames(), "8x8, 16x16, 32x32, 64x64, 16x8, 32x8, 32x16, 64x32, 8x16, 8x32, 16x32, 32x64");

    // Shapes and sizes outside the table name no size.
    for (const gba::ObjSize size : {gba::ObjSize{3, 0}, gba::ObjSize{-1, 0}, gba::ObjSize{0, 4}, gba::ObjSize{1, -1}}) {
        SCOPED_TRACE(testing::Message() << "shape " << size.shape << " size " << size.size);
        EXPECT_FALSE(gba::isObjSize(size));
        EXPECT_EQ(gba::objSizeName(size), "");
    }
}

// Attribute 0: y 160, 256 colours in bit 13, shape in 14-15; attribute 1:
// x 240, size in 14-15; attribute 2: tile (ten bits) and bank.
TEST(ObjSizes, AttributeHalfwords)
{
    const struct {
        gba::ObjSprite sprite;
        int tile;
        std::array<std::uint16_t, 4> expected;
    } cases[] = {
        {{0, {gba::ObjSquare, 0}, false, 0, 0}, 0, {0x00A0, 0x00F0, 0x0000, 0}},
        {{0, {gba::ObjWide, 3}, false, 15, 0}, 1023, {0x40A0, 0xC0F0, 0xF3FF, 0}},
        {{0, {gba::ObjTall, 1}, true, 0, 0}, 514, {0xA0A0, 0x40F0, 0x0202, 0}},
        {{0, {gba::ObjSquare, 2}, false, 7, 0}, 1024 + 5, {0x00A0, 0x80F0, 0x7005, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gba::objAttributes(c.sprite, c.tile), c.expected);
}

} // namespace
