// Peer checks: ImageMagick reads back every kind of XPM text that xpmwrite
// writes, to the same pixels; and the reduction of a true-colour photo to 256
// colours is at least as faithful as ImageMagick's own.

#include "filters/tests/support/peer.h"
#include "filters/tests/support/testphoto.h"
#include "filters/tests/support/xpmtext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

// Colours are read through GetColor, so a palette bitmap comes out as plain RGB888.
QImage ToImage(const Bitmap &bitmap)
{
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    QImage image(int(access->Width()), int(access->Height()), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const BitmapColor c = access->GetColor(y, x);
            image.setPixel(x, y, qRgb(c.GetRed(), c.GetGreen(), c.GetBlue()));
        }
    bitmap.ReleaseAccess(access);
    return image;
}

Bitmap Greys(int count, int width, int height)
{
    // Entry i is (i * 7, 255 - i, i); with at most 27 entries, i * 7 stays within a byte.
    BitmapPalette palette{uint16_t(count)};
    for (int i = 0; i < count; ++i)
        palette.SetEntry(uint16_t(i), BitmapColor(uint8_t(i * 7), uint8_t(255 - i), uint8_t(i)));
    Bitmap bitmap(Size(width, height), 8, &palette);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            access->SetPixel(y, x, BitmapColor(uint8_t((x + 3 * y) % count)));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

TEST(XpmPeerTest, ImageMagickReadsTheTextBackToTheSamePixels)
{
    test::Plugin plugin("xpmwrite");
    const PFilterExportCall exportEntry = plugin.Library().Export();
    ASSERT_TRUE(exportEntry);

    Bitmap mask(Size(9, 5), 1);
    std::set<std::pair<int, int>> transparent;
    {
        BitmapWriteAccess *access = mask.AcquireWriteAccess();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                if ((x * y) % 4 == 1) {
                    access->SetPixel(y, x, BitmapColor(uint8_t{1}));
                    transparent.insert({x, y});
                }
        mask.ReleaseAccess(access);
    }
    struct Case {
        const char *what;
        Graphic graphic;
        std::set<std::pair<int, int>> transparent;
    };
    // The first two cases sit on either side of the 26-colour limit for one-letter codes; the
    // photo forces reduction to 256 colours.
    const Case cases[] = {
        {"5 colours, one letter", Graphic(Greys(5, 9, 5)), {}},
        {"27 colours, two letters", Graphic(Greys(27, 9, 5)), {}},
        {"256 colours from a photo", Graphic(testphoto::Make(40, 30)), {}},
        {"transparent, 8 bits", Graphic(BitmapEx(Greys(27, 9, 5), mask)), transparent},
        {"transparent, 4 bits", Graphic(BitmapEx(Greys(12, 9, 5), mask)), transparent},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QxMemoryStream stream;
        ASSERT_TRUE(exportEntry(stream, c.graphic, nullptr, nullptr, nullptr));
        const std::vector<uint8_t> &data = stream.GetData();
        const std::string text(data.begin(), data.end());
        const XpmText xpm = ParseXpm(text);
        ASSERT_TRUE(xpm.ok);

        const QString xpmPath = dir.filePath("picture.xpm"), pngPath = dir.filePath("picture.png");
        QFile file(xpmPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        file.close();
        // Removing a PNG left over from the previous case keeps a failed conversion from being
        // checked against old pixels.
        QFile::remove(pngPath);
        // The "PNG32:" prefix asks for a PNG with an alpha channel, so transparent pixels can be
        // told apart by alpha 0.
        ASSERT_TRUE(peer::Run(peer::kConvert, {xpmPath, "PNG32:" + pngPath}));
        const QImage read(pngPath);
        ASSERT_EQ(read.width(), xpm.width);
        ASSERT_EQ(read.height(), xpm.height);

        const Bitmap original = c.graphic.GetBitmapEx().GetBitmap();
        BitmapReadAccess *access = original.AcquireReadAccess();
        for (int y = 0; y < xpm.height; ++y)
            for (int x = 0; x < xpm.width; ++x) {
                const QRgb pixel = read.pixel(x, y);
                if (c.transparent.count({x, y})) {
                    EXPECT_EQ(qAlpha(pixel), 0) << x << "," << y;
                    continue;
                }
                EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y;
                // The colour the text gives this pixel is what ImageMagick shows.
                const std::string &colour = xpm.colourOf.at(xpm.rows[size_t(y)][size_t(x)]);
                char shown[8];
                std::snprintf(shown, sizeof shown, "#%02X%02X%02X", qRed(pixel), qGreen(pixel), qBlue(pixel));
                EXPECT_EQ(colour, shown) << x << "," << y;
                // Palette pictures keep their colours exactly.
                if (original.GetBitCount() <= 8) {
                    const BitmapColor want = access->GetColor(y, x);
                    // The read-back pixel is masked to RGB and its alpha forced to 255, matching
                    // what qRgb yields.
                    EXPECT_EQ(qRgb(want.GetRed(), want.GetGreen(), want.GetBlue()), (pixel & 0xFFFFFF) | 0xFF000000);
                }
            }
        original.ReleaseAccess(access);
    }
}

TEST(XpmPeerTest, PhotoReductionIsAtLeastAsFaithfulAsImageMagicks)
{
    const Bitmap photo = testphoto::Make(512, 512);
    // The original is flattened the same way as the reduction below, through ToImage and RgbOf, so
    // both PSNRs compare like with like.
    const std::vector<uint8_t> original = test::RgbOf(ToImage(photo)).pixels;

    Bitmap reduced = photo;
    // This is the reduction the plug-in uses for true-colour pictures, run here directly on the
    // bitmap.
    ASSERT_TRUE(reduced.Convert(BMP_CONVERSION_8BIT_COLORS));
    ASSERT_EQ(reduced.GetBitCount(), 8);
    BitmapReadAccess *access = reduced.AcquireReadAccess();
    EXPECT_LE(access->GetPaletteEntryCount(), 256);
    reduced.ReleaseAccess(access);
    const double ours = peer::Psnr(test::RgbOf(ToImage(reduced)).pixels, original);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("photo.ppm"), out = dir.filePath("reduced.png");
    ASSERT_TRUE(ToImage(photo).save(in));
    // Dithering is switched off for the peer so that both reductions map each pixel to a single
    // palette colour.
    ASSERT_TRUE(peer::Run(peer::kConvert, {in, "-dither", "None", "-colors", "256", out}));
    const double imageMagick = peer::Psnr(test::RgbOf(QImage(out)).pixels, original);

    // Both values are printed and recorded as test properties, so they are visible even when the
    // comparison passes.
    std::printf("256 colours, 512 x 512 photo: ours %.2f dB, ImageMagick %.2f dB\n", ours, imageMagick);
    RecordProperty("psnr_ours", std::to_string(ours));
    RecordProperty("psnr_imagemagick", std::to_string(imageMagick));
    EXPECT_GE(ours, imageMagick);
}

} // namespace
