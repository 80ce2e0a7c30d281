// The picture conversions of filterhost's picture module: Qt images to host
// graphics and back.

#include "filters/host/qtimage.h"
#include "filters/tests/support/qttestsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureConversionTest, QtImagesKeepPaletteDepthAndAlpha)
{
    // A 9-pixel-wide one-bit picture makes each row take two bytes, so a conversion that assumed
    // whole bytes per row would shift the set pixel at column 3 of row 1.
    QImage mono(9, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
    mono.fill(0);
    mono.setPixel(3, 1, 1);
    // The host graphic must stay at one bit per pixel, not be widened, and must show the same
    // colours as the Qt image when both are read back as red/green/blue.
    const Graphic monoGraphic = filterhost::GraphicFromImage(mono);
    EXPECT_EQ(monoGraphic.GetBitmapEx().GetBitmap().GetBitCount(), 1);
    EXPECT_EQ(test::RgbOf(monoGraphic), test::RgbOf(mono));

    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(9, 9, 9), qRgb(1, 2, 3), qRgb(7, 7, 7)});
    indexed.setPixel(0, 0, 2);
    indexed.setPixel(1, 0, 0);
    indexed.setPixel(2, 0, 1);
    const Graphic indexedGraphic = filterhost::GraphicFromImage(indexed);
    const Bitmap bitmap = indexedGraphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetBitCount(), 8);
    EXPECT_EQ(access->GetPaletteEntryCount(), 3);
    EXPECT_EQ(access->GetPaletteColor(1), BitmapColor(1, 2, 3)); // file order
    // Pixel 0 keeps index 2, so the palette is copied in order and the pixels are not remapped to
    // other indexes.
    EXPECT_EQ(access->GetPixel(0, 0).GetIndex(), 2);
    bitmap.ReleaseAccess(access);

    QImage alpha(2, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(10, 20, 30, 255));
    alpha.setPixel(1, 0, qRgba(40, 50, 60, 0));
    const Graphic alphaGraphic = filterhost::GraphicFromImage(alpha);
    ASSERT_TRUE(alphaGraphic.IsTransparent());
    const test::Rgb maskRgb = test::RgbOf(Graphic(alphaGraphic.GetBitmapEx().GetMask()));
    // The mask is black where the pixel is opaque (alpha 255) and white where it is fully
    // transparent (alpha 0).
    EXPECT_EQ(maskRgb.pixels, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    const QImage back = filterhost::ImageFromGraphic(alphaGraphic);
    // Converting back restores alpha 0 for the transparent pixel and the exact colour with alpha
    // 255 for the opaque one.
    EXPECT_EQ(qAlpha(back.pixel(1, 0)), 0);
    EXPECT_EQ(back.pixel(0, 0), qRgba(10, 20, 30, 255));
}

// A picture with transparency takes the host's cap for its pixels and mask
// together, read through Qt as through the host's own readers.
TEST(PictureConversionTest, ThePixelsAndTheMaskShareTheCap)
{
    // Every pixel is fully transparent, so the conversion needs both the pixels and a mask.
    QImage alpha(64, 64, QImage::Format_ARGB32);
    alpha.fill(qRgba(1, 2, 3, 0));
    const uint64_t cap = qxhost::GetBitmapByteCap();
    // 64 × 64 × 4 = 16384 bytes must pass, and one byte less must refuse the picture.
    for (const auto &[bytes, taken] :
         {std::pair{uint64_t{64 * 64 * 4}, true}, std::pair{uint64_t{64 * 64 * 4 - 1}, false}}) {
        qxhost::SetBitmapByteCap(bytes);
        const Graphic graphic = filterhost::GraphicFromImage(alpha);
        // A refused picture leaves an empty graphic, so IsNone and IsTransparent both follow the
        // same flag.
        EXPECT_EQ(!graphic.IsNone(), taken) << bytes;
        EXPECT_EQ(graphic.IsTransparent(), taken) << bytes;
    }
    // The cap is process-wide state, so it is put back for the tests that follow.
    qxhost::SetBitmapByteCap(cap);
}

} // namespace
