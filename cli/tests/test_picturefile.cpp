// The pictures mason writes (sprite-import's preview) are the files Qt's
// writers made of the same pixels at the resolution a picture without a
// screen has (100 dots an inch), byte for byte: the same pictures go through
// both.
#include "cli/picturefile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

QByteArray qtFile(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

QByteArray bytesOf(const mason::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

mason::Image imageOf(const QImage &picture)
{
    mason::Image image = mason::Image::argb32(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            image.pixels[static_cast<std::size_t>(y * picture.width() + x)] = picture.pixel(x, y);
    }
    return image;
}

// A picture of every kind of row the writers meet: smooth runs, noise, and
// sides that need padding in a BMP.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int alpha = format == QImage::Format_ARGB32 ? int((x * 37 + y * 11) & 0xFF) : 255;
            const bool smooth = (y / 4) % 2 == 0;
            image.setPixel(x, y,
                           smooth ? qRgba(x * 255 / width, y * 255 / height, (x * y) & 0xFF, alpha)
                                  : qRgba(int(noise >> 24), int(noise >> 16) & 0xFF, int(noise >> 8) & 0xFF, alpha));
        }
    }
    return image;
}

} // namespace

TEST(PictureFiles, AreTheFilesQtWrote)
{
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {8, 8}, {3, 5}, {70, 50}, {257, 3}, {16, 300}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << 'x' << size.height);
        const QImage opaque = pattern(size.width, size.height, QImage::Format_RGB32);
        EXPECT_TRUE(bytesOf(mason::encodePng(imageOf(opaque))) == qtFile(opaque, "PNG"));
        EXPECT_TRUE(bytesOf(mason::encodeBmp(imageOf(opaque))) == qtFile(opaque, "BMP"));
        // Pixels that are not all opaque keep their alpha in a PNG.
        const QImage translucent = pattern(size.width, size.height, QImage::Format_ARGB32);
        EXPECT_TRUE(bytesOf(mason::encodePng(imageOf(translucent))) == qtFile(translucent, "PNG"));
    }
}

// An indexed picture is written from its colours.
TEST(PictureFiles, WriteAnIndexedPictureFromItsColours)
{
    mason::Image indexed = mason::Image::indexed8(5, 3, {0xFF102030u, 0xFFF0E0D0u});
    indexed.indices = {0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0};
    const mason::Image direct = indexed.toArgb32();
    EXPECT_EQ(mason::encodePng(indexed), mason::encodePng(direct));
    EXPECT_EQ(mason::encodeBmp(indexed), mason::encodeBmp(direct));
    const QImage decoded = QImage::fromData(bytesOf(mason::encodePng(indexed)), "PNG");
    ASSERT_EQ(decoded.size(), QSize(5, 3));
    EXPECT_EQ(decoded.pixel(1, 0), 0xFFF0E0D0u);
    EXPECT_EQ(decoded.pixel(0, 2), 0xFFF0E0D0u);
    EXPECT_EQ(decoded.pixel(4, 2), 0xFF102030u);
}
