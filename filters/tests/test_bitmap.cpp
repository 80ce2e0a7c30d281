// The host's bitmaps: the size cap, accesses, palettes, conversions and masks.

#include "filters/common/quantize.h"
#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using test::MakeIndexed;
using test::MakeRgb;

// Restores the process-wide cap after a test lowers it.
class CapGuard {
public:
    // Saving before setting lets the destructor restore whatever cap was in force, even when an
    // ASSERT leaves the test early.
    explicit CapGuard(uint64_t cap) : m_saved(qxhost::GetBitmapByteCap()) { qxhost::SetBitmapByteCap(cap); }
    ~CapGuard() { qxhost::SetBitmapByteCap(m_saved); }

private:
    uint64_t m_saved;
};

// created is the expected outcome of both checks: an access is granted and the bitmap is not
// empty.
struct SizeCase {
    int64_t width, height;
    uint16_t bits;
    bool created;
};

TEST(BitmapTest, PicturesBeyondTheCapOrWithAbsurdSizesHaveNoAccess)
{
    CapGuard cap(1000);
    // The first four cases sit on either side of the 1000-byte cap: 10 x 100 one-byte pixels is
    // 1000 and passes, 10 x 101 is 1010; at three bytes a pixel, 10 x 33 is 990 and 10 x 34 is
    // 1020. Zero or negative sides, 16 bits, and sides whose product overflows 64 bits are all
    // expected to be refused.
    const SizeCase cases[] = {
        {10, 100, 8, true},       {10, 101, 8, false},
        {10, 33, 24, true},       {10, 34, 24, false},
        {0, 5, 8, false},         {5, 0, 24, false},
        {-1, 5, 1, false},        {5, 5, 16, false},
        {INT64_MAX, 2, 8, false}, {int64_t{1} << 32, int64_t{1} << 32, 24, false},
        {5, 5, 4, true},
    };
    for (const SizeCase &c : cases) {
        Bitmap bitmap(Size(c.width, c.height), c.bits);
        BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
        EXPECT_EQ(access != nullptr, c.created) << c.width << " x " << c.height << " x " << c.bits;
        EXPECT_EQ(bitmap.IsEmpty(), !c.created);
        bitmap.ReleaseAccess(access);
    }
}

TEST(BitmapTest, PaletteBitmapsStartWithAGreyRampAndPixelsZero)
{
    Bitmap bitmap(Size(3, 2), 1);
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetPaletteEntryCount(), 2);
    EXPECT_EQ(access->GetPaletteColor(0), BitmapColor(0, 0, 0));
    EXPECT_EQ(access->GetPaletteColor(1), BitmapColor(255, 255, 255));
    // GetPixel takes the row first, so (1, 2) is the last pixel of this 3 x 2 picture.
    EXPECT_EQ(access->GetPixel(1, 2), BitmapColor(uint8_t{0}));
    bitmap.ReleaseAccess(access);
    EXPECT_EQ(Bitmap(Size(1, 1), 24).GetBitCount(), 24);
}

TEST(BitmapTest, IndexesBeyondThePaletteAndCoordinatesOutsideReadAsBlack)
{
    // The callback gives indexes 0, 100, 200 and 44, since 300 wraps to 44 in a uint8_t; only
    // index 0 lies in the two-entry palette.
    Bitmap bitmap = MakeIndexed(4, 1, 8, {{10, 20, 30}, {40, 50, 60}}, [](int x, int) { return uint8_t(x * 100); });
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetColor(0, 0), BitmapColor(10, 20, 30));
    EXPECT_EQ(access->GetPixel(0, 2).GetIndex(), 200);
    EXPECT_EQ(access->GetColor(0, 2), BitmapColor(0, 0, 0));
    // Row -1 lies outside the picture and reads as index 0, hence the first palette colour rather
    // than black.
    EXPECT_EQ(access->GetColor(-1, 0), BitmapColor(10, 20, 30)); // index 0 outside
    EXPECT_EQ(access->GetPixel(0, 4).GetIndex(), 0);
    // Row 1 is past the single row, so there is no scanline.
    EXPECT_EQ(access->GetScanline(1), nullptr);
    bitmap.ReleaseAccess(access);
}

TEST(BitmapTest, SetPaletteEntryCountKeepsOldEntriesAndZeroFillsNewOnes)
{
    Bitmap bitmap(Size(1, 1), 8);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    ASSERT_NE(access, nullptr);
    access->SetPaletteEntryCount(2);
    access->SetPaletteColor(1, BitmapColor(1, 2, 3));
    access->SetPaletteEntryCount(4);
    EXPECT_EQ(access->GetPaletteColor(1), BitmapColor(1, 2, 3));
    EXPECT_EQ(access->GetPaletteColor(3), BitmapColor(0, 0, 0));
    // A count of zero removes the palette altogether.
    access->SetPaletteEntryCount(0);
    EXPECT_FALSE(access->HasPalette());
    bitmap.ReleaseAccess(access);
}

TEST(BitmapTest, CopiesShareUntilOneIsWritten)
{
    Bitmap original = MakeRgb(2, 2, [](int, int) { return BitmapColor(1, 2, 3); });
    Bitmap copy = original;
    BitmapWriteAccess *access = copy.AcquireWriteAccess();
    ASSERT_NE(access, nullptr);
    access->SetPixel(0, 0, BitmapColor(9, 9, 9));
    copy.ReleaseAccess(access);
    // pixels[0] is the red of the top-left pixel: the original still holds 1 after the copy was
    // written.
    EXPECT_EQ(test::RgbOf(Graphic(original)).pixels[0], 1);
    EXPECT_EQ(test::RgbOf(Graphic(copy)).pixels[0], 9);
}

TEST(BitmapConvertTest, CodeSixKeepsThePaletteOfAFourBitPicture)
{
    std::vector<BitmapColor> palette;
    for (int i = 0; i < 16; ++i)
        palette.emplace_back(uint8_t(i * 16), uint8_t(255 - i), uint8_t(i));
    Bitmap bitmap = MakeIndexed(5, 3, 4, palette, [](int x, int y) { return uint8_t((x + y * 5) % 16); });
    const test::Rgb before = test::RgbOf(Graphic(bitmap));
    ASSERT_TRUE(bitmap.Convert(BMP_CONVERSION_8BIT_COLORS));
    EXPECT_EQ(bitmap.GetBitCount(), 8);
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetPaletteEntryCount(), 16);
    EXPECT_EQ(access->GetPaletteColor(5), palette[5]);
    // Row 2, column 4 was given (4 + 2 * 5) % 16 = 14, and the conversion keeps that index.
    EXPECT_EQ(access->GetPixel(2, 4).GetIndex(), 14);
    bitmap.ReleaseAccess(access);
    EXPECT_EQ(test::RgbOf(Graphic(bitmap)), before);
}

TEST(BitmapConvertTest, FewColoursGiveTheExactPaletteInOrderOfAppearance)
{
    Bitmap bitmap = MakeRgb(20, 20, [](int x, int y) {
        // x / 2 gives ten reds, 0 to 225 in steps of 25, and the two halves give green 0 or 200,
        // so 20 colours; the top row shows (0, 0, 7) and then (25, 0, 7) first, which become
        // entries 0 and 1.
        return BitmapColor(uint8_t((x / 2) * 25), uint8_t(y < 10 ? 0 : 200), 7); // 10 x 2 colours
    });
    const test::Rgb before = test::RgbOf(Graphic(bitmap));
    const std::pair<BmpConversion, uint16_t> codes[]
        = {{BMP_CONVERSION_8BIT_COLORS, 8}, {BMP_CONVERSION_8BIT_TRANS, 8}};
    for (const auto &[code, bits] : codes) {
        // Each code converts its own copy, so the last check can confirm that the shared source
        // kept its pixels.
        Bitmap converted = bitmap;
        ASSERT_TRUE(converted.Convert(code));
        EXPECT_EQ(converted.GetBitCount(), bits);
        BitmapReadAccess *access = converted.AcquireReadAccess();
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->GetPaletteEntryCount(), 20);
        EXPECT_EQ(access->GetPaletteColor(0), BitmapColor(0, 0, 7));
        EXPECT_EQ(access->GetPaletteColor(1), BitmapColor(25, 0, 7));
        converted.ReleaseAccess(access);
        EXPECT_EQ(test::RgbOf(Graphic(converted)), before);
    }
    EXPECT_EQ(test::RgbOf(Graphic(bitmap)), before); // the source is untouched
}

// A smooth picture with many more colours than any palette holds.
BitmapColor Smooth(int x, int y)
{
    // Over 64 x 64 the red and green steps of 4 give each of the 4096 pixels a different colour,
    // far more than 256.
    return BitmapColor(uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2));
}

TEST(BitmapConvertTest, ManyColoursAreQuantizedWithinThePaletteLimit)
{
    struct Case {
        BmpConversion code;
        uint16_t bits;
        uint16_t maxEntries;
        double maxMeanError;
    };
    // The TRANS codes allow one entry fewer than the bit count holds, 255 and 15, and the coarser
    // 4-bit palette is given a wider error bound.
    const Case cases[] = {
        {BMP_CONVERSION_8BIT_COLORS, 8, 256, 6.0},
        {BMP_CONVERSION_8BIT_TRANS, 8, 255, 6.0},
        {BMP_CONVERSION_4BIT_TRANS, 4, 15, 30.0},
    };
    const Bitmap source = MakeRgb(64, 64, &Smooth);
    const test::Rgb before = test::RgbOf(Graphic(source));
    for (const Case &c : cases) {
        Bitmap bitmap = source;
        ASSERT_TRUE(bitmap.Convert(c.code));
        EXPECT_EQ(bitmap.GetBitCount(), c.bits);
        BitmapReadAccess *access = bitmap.AcquireReadAccess();
        ASSERT_NE(access, nullptr);
        EXPECT_LE(access->GetPaletteEntryCount(), c.maxEntries);
        // At least half the limit must be used, so a quantizer that settles on a handful of
        // colours fails.
        EXPECT_GE(access->GetPaletteEntryCount(), c.maxEntries / 2);
        std::set<int> used;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                used.insert(access->GetPixel(y, x).GetIndex());
        // The set is ordered, so its last element is the highest index any pixel uses.
        EXPECT_LT(*used.rbegin(), access->GetPaletteEntryCount());
        bitmap.ReleaseAccess(access);
        const test::Rgb after = test::RgbOf(Graphic(bitmap));
        double error = 0;
        for (size_t i = 0; i < before.pixels.size(); ++i)
            error += std::abs(before.pixels[i] - after.pixels[i]);
        EXPECT_LT(error / double(before.pixels.size()), c.maxMeanError) << "code " << c.code;
    }
}

TEST(BitmapConvertTest, FourBitTransLeavesRoomForTheMarkerAndReplaceUsesIt)
{
    std::vector<BitmapColor> palette;
    // Sixteen distinct reds fill every entry of the 4-bit palette before the conversion.
    for (int i = 0; i < 16; ++i)
        palette.emplace_back(uint8_t(i * 17), 0, 0);
    Bitmap bitmap = MakeIndexed(16, 1, 4, palette, [](int x, int) { return uint8_t(x); });
    ASSERT_TRUE(bitmap.Convert(BMP_CONVERSION_4BIT_TRANS));
    // Only x 3 is set in the mask, so Replace paints just that pixel.
    Bitmap mask = MakeIndexed(16, 1, 1, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return uint8_t(x == 3); });
    const Color marker(252, 3, 251);
    ASSERT_TRUE(bitmap.Replace(mask, marker));
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_LE(access->GetPaletteEntryCount(), 16);
    // The marker must come back as an exact palette colour, not merely as the nearest one.
    const uint16_t best = access->GetBestPaletteIndex(BitmapColor(marker));
    EXPECT_EQ(access->GetPaletteColor(best), BitmapColor(marker));
    EXPECT_EQ(access->GetPixel(0, 3).GetIndex(), best);
    EXPECT_NE(access->GetPixel(0, 4).GetIndex(), best);
    bitmap.ReleaseAccess(access);
}

TEST(BitmapConvertTest, ReplaceOnAFullPaletteTakesTheNearestEntry)
{
    Bitmap bitmap = MakeIndexed(2, 1, 1, {{0, 0, 0}, {250, 0, 250}}, [](int, int) { return uint8_t{0}; });
    Bitmap mask = MakeIndexed(2, 1, 1, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return uint8_t(x); });
    // The palette is full at two entries, so the masked pixel at x 1 takes the nearer entry (250,
    // 0, 250) instead of the marker; the 24-bit picture below gets the marker itself.
    ASSERT_TRUE(bitmap.Replace(mask, Color(252, 3, 251)));
    const test::Rgb rgb = test::RgbOf(Graphic(bitmap));
    EXPECT_EQ(rgb.pixels, (std::vector<uint8_t>{0, 0, 0, 250, 0, 250}));
    Bitmap rgbBitmap = MakeRgb(2, 1, [](int, int) { return BitmapColor(1, 1, 1); });
    ASSERT_TRUE(rgbBitmap.Replace(mask, Color(252, 3, 251)));
    EXPECT_EQ(test::RgbOf(Graphic(rgbBitmap)).pixels, (std::vector<uint8_t>{1, 1, 1, 252, 3, 251}));
}

TEST(QuantizeTest, IndexesStayInsideThePaletteForAnyLimit)
{
    std::vector<uint8_t> rgb(50 * 30 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 37 % 251);
    for (unsigned limit : {1u, 2u, 7u, 255u, 256u}) {
        BitmapPalette palette;
        // Filling with 0xFF means a slot the quantizer never writes reads as 255, outside every
        // palette below 256 entries.
        std::vector<uint8_t> indexes(50 * 30, 0xFF);
        // Rows are 150 bytes of RGB (50 pixels times 3) and 50 index bytes; the limits include the
        // extremes 1 and 256.
        ASSERT_TRUE(qxhost::QuantizeColours(rgb.data(), 50, 30, 150, limit, palette, indexes.data(), 50));
        EXPECT_GE(palette.GetEntryCount(), 1);
        EXPECT_LE(palette.GetEntryCount(), limit);
        for (uint8_t index : indexes)
            ASSERT_LT(index, palette.GetEntryCount());
    }
}

TEST(GraphicTest, BitmapExKeepsItsMaskAndGetBitmapDropsIt)
{
    const Bitmap picture = MakeRgb(2, 1, [](int, int) { return BitmapColor(5, 6, 7); });
    const Bitmap mask = MakeIndexed(2, 1, 1, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return uint8_t(x); });
    const Graphic graphic{BitmapEx(picture, mask)};
    EXPECT_TRUE(graphic.IsTransparent());
    // RgbOf reads GetBitmap without a colour, so the masked pixel at x 1 keeps its own colour.
    EXPECT_EQ(test::RgbOf(graphic).pixels, (std::vector<uint8_t>{5, 6, 7, 5, 6, 7}));
    const Color paint(1, 2, 3);
    const Bitmap painted = graphic.GetBitmapEx().GetBitmap(&paint);
    // Given a colour, GetBitmap paints the masked pixel with it.
    EXPECT_EQ(test::RgbOf(Graphic(painted)).pixels, (std::vector<uint8_t>{5, 6, 7, 1, 2, 3}));
    EXPECT_FALSE(Graphic(BitmapEx(picture, Bitmap(Size(3, 1), 1))).IsTransparent()); // wrong size
    EXPECT_TRUE(Graphic().IsNone());
}

} // namespace
