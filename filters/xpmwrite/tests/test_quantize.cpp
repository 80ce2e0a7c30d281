// The colour reduction behind conversion code 6 (and 8 and 9 for pictures
// with more colours than fit), called directly.

#include "filters/common/quantize.h"
#include "filters/tests/support/testphoto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Copies Width() * 3 bytes of each scanline, so the result is tightly packed with any row padding
// dropped.
std::vector<uint8_t> RgbRows(const Bitmap &bitmap)
{
    std::vector<uint8_t> rgb;
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    for (int64_t y = 0; y < access->Height(); ++y)
        rgb.insert(rgb.end(), access->GetScanline(y), access->GetScanline(y) + access->Width() * 3);
    bitmap.ReleaseAccess(access);
    return rgb;
}

// Squared distance, enough for comparing nearness without a square root. For example, (10,0,0)
// against (7,4,0) gives 9 + 16 = 25.
int Distance(const uint8_t *p, const BitmapColor &c)
{
    const int dr = p[0] - c.GetRed(), dg = p[1] - c.GetGreen(), db = p[2] - c.GetBlue();
    return dr * dr + dg * dg + db * db;
}

TEST(QuantizeTest, EveryPixelGetsItsNearestPaletteColour)
{
    const int width = 160, height = 120;
    const std::vector<uint8_t> rgb = RgbRows(testphoto::Make(width, height));
    // Limits 1 and 2 are the smallest cases; 15 and 255 leave room for the transparency marker
    // that conversions 8 and 9 add.
    for (unsigned limit : {1u, 2u, 15u, 255u, 256u}) {
        SCOPED_TRACE(limit);
        BitmapPalette palette;
        // Rows of the index picture padded, to see that the stride is kept.
        const size_t stride = width + 7;
        // Each index row is 167 bytes for a width of 160. The padding is prefilled with 0xEE so
        // any write past the width shows up in the check below.
        std::vector<uint8_t> indexes(stride * height, 0xEE);
        ASSERT_TRUE(qxhost::QuantizeColours(rgb.data(), width, height, size_t(width) * 3, limit, palette,
                                            indexes.data(), stride));
        ASSERT_GE(palette.GetEntryCount(), 1);
        ASSERT_LE(palette.GetEntryCount(), limit);
        if (limit >= 255) {
            EXPECT_EQ(palette.GetEntryCount(), limit); // a photo uses them all
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t *p = &rgb[size_t((y * width + x) * 3)];
                const uint8_t index = indexes[size_t(y) * stride + size_t(x)];
                ASSERT_LT(index, palette.GetEntryCount());
                int best = INT_MAX;
                // Distances are compared rather than indexes, so a tie between two equally near
                // entries still passes.
                for (uint16_t i = 0; i < palette.GetEntryCount(); ++i)
                    best = std::min(best, Distance(p, palette[i]));
                ASSERT_EQ(Distance(p, palette[index]), best) << x << "," << y;
            }
            for (size_t pad = width; pad < stride; ++pad)
                ASSERT_EQ(indexes[size_t(y) * stride + pad], 0xEE);
        }
    }
}

TEST(QuantizeTest, FewWellSeparatedColoursComeOutExactly)
{
    // 64 colours on a coarse grid of the colour cube, 4 x 4 pixels each.
    const int width = 32, height = 32;
    std::vector<uint8_t> rgb;
    std::vector<Color> used;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are split into 4 x 4 blocks, which gives an 8 x 8 grid of block numbers 0 to
            // 63. For example, n = 37 gives red 20 + 1 * 70 = 90, green 10 + (9 % 4) * 75 = 85 and
            // blue 5 + 2 * 80 = 165.
            const int n = (y / 4) * 8 + x / 4;
            const Color c(uint8_t(20 + (n % 4) * 70), uint8_t(10 + (n / 4 % 4) * 75), uint8_t(5 + (n / 16) * 80));
            rgb.insert(rgb.end(), {c.GetRed(), c.GetGreen(), c.GetBlue()});
        }
    BitmapPalette palette;
    std::vector<uint8_t> indexes(width * height);
    ASSERT_TRUE(qxhost::QuantizeColours(rgb.data(), width, height, width * 3, 256, palette, indexes.data(), width));
    EXPECT_EQ(palette.GetEntryCount(), 64);
    for (size_t i = 0; i < indexes.size(); ++i)
        ASSERT_EQ(Distance(&rgb[i * 3], palette[indexes[i]]), 0) << i;
}

TEST(QuantizeTest, OneColourGivesOneEntry)
{
    // 10 x 5 pixels, all (77, 77, 77). The indexes are prefilled with 9 so the test shows every
    // one is overwritten with 0.
    const std::vector<uint8_t> rgb(3 * 50, 77);
    BitmapPalette palette;
    std::vector<uint8_t> indexes(50, 9);
    ASSERT_TRUE(qxhost::QuantizeColours(rgb.data(), 10, 5, 30, 256, palette, indexes.data(), 10));
    ASSERT_EQ(palette.GetEntryCount(), 1);
    EXPECT_EQ(palette[0], BitmapColor(77, 77, 77));
    EXPECT_EQ(indexes, std::vector<uint8_t>(50, 0));
}

} // namespace
