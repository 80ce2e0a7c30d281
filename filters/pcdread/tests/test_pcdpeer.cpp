// Peer checks: ImageMagick writes Photo CD image packs, pcdread reads them at
// all three resolutions, and Pillow's decoder of the 768 x 512 picture gives
// nearly the same colours.

#include "filters/tests/support/peer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// A photo-like picture: gradients with texture and a soft-edged disc.
QImage Photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uint8_t *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width, fy = double(y) / height;
            const double r = std::hypot(fx - 0.3, fy - 0.6) * width;
            const double disc = std::clamp((150.0 - r) / 12.0, 0.0, 1.0);
            line[3 * x] = uint8_t(disc * 230 + (1 - disc) * (40 + 180 * fx));
            line[3 * x + 1] = uint8_t(60 + 120 * fy + 20 * std::sin(x / 9.0));
            line[3 * x + 2] = uint8_t(disc * 40 + (1 - disc) * (200 - 150 * fx * fy));
        }
    }
    return image;
}

// Averages each `factor` x `factor` block: Pillow only decodes the largest of
// the three pictures, so the smaller ones are compared with it scaled down.
std::vector<uint8_t> Shrink(const std::vector<uint8_t> &rgb, int width, int height, int factor)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < height / factor; ++y)
        for (int x = 0; x < width / factor; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        sum += rgb[size_t(((y * factor + dy) * width + x * factor + dx) * 3 + c)];
                out.push_back(uint8_t((sum + factor * factor / 2) / (factor * factor)));
            }
    return out;
}

TEST(PcdPeerTest, PacksWrittenByImageMagickReadLikePillowDecodesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("photo.png"), pack = dir.filePath("photo.pcd");
    const QString pillow = dir.filePath("pillow.ppm");
    ASSERT_TRUE(Photo(768, 512).save(source));
    ASSERT_TRUE(peer::Run(peer::kConvert, {source, "PCD:" + pack}));
    ASSERT_TRUE(peer::Run(peer::kPython,
                          {"-c",
                           "import sys\nfrom PIL import Image\n"
                           "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])",
                           pack, pillow}));
    const QImage reference(pillow);
    ASSERT_EQ(reference.size(), QSize(768, 512));
    const std::vector<uint8_t> pillowRgb = test::RgbOf(reference).pixels;

    std::ifstream in(pack.toStdString(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 786432u);
    ASSERT_EQ(bytes.compare(2048, 7, "PCD_IPI"), 0);

    test::Plugin plugin("pcdread");
    const PFilterImportCall import = plugin.Library().Import();
    ASSERT_TRUE(import);
    struct Case {
        int resolution, width, height;
        double minimumPsnr;
    };
    // The smaller pictures are ImageMagick's own reductions, so they are
    // further from Pillow's full picture scaled down.
    const Case cases[] = {{2, 768, 512, 38.0}, {1, 384, 256, 35.0}, {0, 192, 128, 30.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resolution);
        QxMemoryStream stream(bytes.data(), bytes.size());
        FilterConfigItem config;
        config.WriteInt32("Resolution", c.resolution);
        Graphic graphic;
        ASSERT_TRUE(import(stream, graphic, nullptr, nullptr, &config));
        const test::Rgb ours = test::RgbOf(graphic);
        ASSERT_EQ(ours.width, c.width);
        ASSERT_EQ(ours.height, c.height);
        const double psnr = peer::Psnr(ours.pixels, Shrink(pillowRgb, 768, 512, 768 / c.width));
        std::printf("pcdread resolution %d (%dx%d) against Pillow: %.2f dB\n", c.resolution, c.width, c.height, psnr);
        RecordProperty("psnr_resolution_" + std::to_string(c.resolution), std::to_string(psnr));
        EXPECT_GE(psnr, c.minimumPsnr);
    }
}

TEST(PcdPeerTest, ImageMagickPortraitPackIsReadAsStored)
{
    // ImageMagick marks a portrait picture in another header byte (0xE02); the
    // reader takes its orientation from 194635, where ImageMagick leaves 0, so
    // such a pack comes in as the landscape picture it stores.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("portrait.png"), pack = dir.filePath("portrait.pcd");
    ASSERT_TRUE(Photo(512, 768).save(source));
    ASSERT_TRUE(peer::Run(peer::kConvert, {source, "PCD:" + pack}));
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GT(bytes.size(), 194635);
    EXPECT_EQ(bytes[0xE02] & 3, 1);
    EXPECT_EQ(bytes[194635] & 3, 0);
    test::Plugin plugin("pcdread");
    const PFilterImportCall import = plugin.Library().Import();
    ASSERT_TRUE(import);
    QxMemoryStream stream(bytes.constData(), size_t(bytes.size()));
    Graphic graphic;
    ASSERT_TRUE(import(stream, graphic, nullptr, nullptr, nullptr));
    EXPECT_EQ(graphic.GetBitmapEx().GetSizePixel(), Size(768, 512));
}

} // namespace
