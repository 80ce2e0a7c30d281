// Peer checks: files that netpbm and ImageMagick write are read by rasread to
// the pixels that netpbm's rasttopnm gives, and files that raswrite writes are
// read back by rasttopnm to the original pixels.

#include "filters/host/qtimage.h"
#include "filters/tests/support/qttestsupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using test::Bytes;

// Fixture giving each test a temporary directory for the files passed between tools, and the
// rasread and raswrite plug-ins.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // If any of the three tools can't be found, the whole test is skipped rather than failed.
        for (const char *peer : {"pnmtorast", "rasttopnm", "convert"})
            if (test::FindPeer(peer).isEmpty())
                GTEST_SKIP() << peer << " is not installed (tools/setup installs it)";
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // rasttopnm's reading of a RAS file.
    test::Rgb NetpbmPixels(const QString &ras)
    {
        // Decodes rasttopnm's output with Qt. A non-zero exit is recorded, but decoding still goes
        // ahead, so the pixel comparison that follows reports too.
        const test::RunResult r = test::Run("rasttopnm", {ras});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return test::RgbOf(QImage::fromData(r.out));
    }
    // rasread's reading of the same file. An Import failure is recorded, and the Graphic is
    // converted anyway.
    test::Rgb RasreadPixels(const QString &ras)
    {
        Graphic graphic;
        EXPECT_TRUE(m_rasread.Import(test::ReadFile(ras), graphic)) << ras.toStdString();
        return test::RgbOf(graphic);
    }

    QTemporaryDir m_dir;
    test::Plugin m_rasread{"rasread"};
    test::Plugin m_raswrite{"raswrite"};
};

// Test pictures: noise, long runs of one value, 0x80 bytes, odd widths.
QImage Picture(int width, int height, int colours)
{
    // The seed comes from the case's numbers, so each case draws the same picture on every run.
    // For example, 37x5 bilevel gives 37*31+5+2 = 1154.
    std::mt19937 random(uint32_t(width * 31 + height + colours));
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uint8_t *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            uint8_t *p = line + 3 * x;
            // For width 37, x runs from 19 to 36, so each row ends in 18 equal pixels of 0x80.
            if (x > width / 2) {
                p[0] = p[1] = p[2] = 0x80; // a long run
            } else if (colours == 2) {
                p[0] = p[1] = p[2] = (random() & 1) ? 255 : 0;
            } else if (colours <= 256) {
                // Picks one of `colours` evenly spaced levels and derives the other channels from
                // it, so there are at most that many colours. For example, with 40 colours, index
                // 13 gives 13*255/39 = 85, so the pixel is (85, 170, 213).
                const uint8_t level = uint8_t((random() % colours) * 255 / (colours - 1));
                p[0] = level;
                p[1] = uint8_t(255 - level);
                p[2] = level ^ 0x80;
            } else {
                // Beyond 256 colours, the left half is independent 24-bit noise.
                p[0] = uint8_t(random());
                p[1] = uint8_t(random());
                p[2] = uint8_t(random());
            }
        }
    }
    return image;
}

struct PeerCase {
    const char *name;
    int width, height, colours;
    const char *pnmType; // the netpbm format the picture is saved in
};

// The cases cover odd widths, a single pixel, and a 300-wide picture whose rows end in a 149-pixel
// run.
const PeerCase kPictures[] = {
    {"bilevel 37x5", 37, 5, 2, "PBM"},     {"bilevel 9x3", 9, 3, 2, "PBM"},   {"bilevel 1x1", 1, 1, 2, "PBM"},
    {"grey 17x4", 17, 4, 200, "PGM"},      {"mapped 33x7", 33, 7, 40, "PPM"}, {"colour 31x6", 31, 6, 1000, "PPM"},
    {"colour 300x2", 300, 2, 1000, "PPM"},
};

// PBM thresholds to black and white without dithering, and PGM becomes 8-bit grey. PPM keeps the
// RGB picture.
QImage InPnmType(const QImage &image, const char *type)
{
    if (QByteArray(type) == "PBM")
        return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (QByteArray(type) == "PGM")
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image;
}

TEST_F(PeerTest, NetpbmFilesReadLikeRasttopnmReadsThem)
{
    for (const PeerCase &c : kPictures) {
        const QString pnm = Path(QString("in.%1").arg(QString(c.pnmType).toLower()));
        ASSERT_TRUE(InPnmType(Picture(c.width, c.height, c.colours), c.pnmType).save(pnm, c.pnmType));
        // Each picture goes through both pnmtorast outputs, uncompressed and run-length.
        for (const char *flag : {"-standard", "-rle"}) {
            const test::RunResult r = test::Run("pnmtorast", {flag, pnm});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QString ras = Path("netpbm.ras");
            test::WriteFile(ras, Bytes(r.out.begin(), r.out.end()));
            // The reference is rasttopnm's decoding, not the saved picture, so the check is that
            // the two readers agree. The width check catches rasttopnm misreading the file.
            const test::Rgb expected = NetpbmPixels(ras);
            EXPECT_EQ(expected.width, c.width);
            EXPECT_EQ(RasreadPixels(ras), expected) << c.name << " " << flag;
        }
    }
}

TEST_F(PeerTest, ImageMagickFilesReadLikeRasttopnmReadsThem)
{
    struct Case {
        const char *name;
        int width, height, colours;
        QStringList options;
    };
    const Case cases[] = {
        {"truecolour", 31, 5, 1000, {"-type", "TrueColor"}},
        {"truecolour, run-length", 31, 5, 1000, {"-type", "TrueColor", "-compress", "RLE"}},
        {"palette", 33, 4, 30, {"-type", "Palette"}},
        {"palette, run-length", 33, 4, 30, {"-type", "Palette", "-compress", "RLE"}},
        {"bilevel", 19, 3, 2, {"-type", "Bilevel"}},
        {"bilevel, run-length", 19, 3, 2, {"-type", "Bilevel", "-compress", "RLE"}},
    };
    for (const Case &c : cases) {
        const QString png = Path("in.png");
        ASSERT_TRUE(Picture(c.width, c.height, c.colours).save(png));
        const QString ras = Path("magick.ras");
        // The SUN: prefix makes convert write Sun raster. The options choose the picture type and
        // compression.
        const test::RunResult r = test::Run("convert", QStringList{png} + c.options + QStringList{"SUN:" + ras});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const test::Rgb expected = NetpbmPixels(ras);
        EXPECT_EQ(expected.width, c.width) << c.name;
        EXPECT_EQ(RasreadPixels(ras), expected) << c.name;
    }
}

TEST_F(PeerTest, RasttopnmReadsWhatRaswriteWrites)
{
    for (const PeerCase &c : kPictures) {
        QImage image = InPnmType(Picture(c.width, c.height, c.colours), c.pnmType);
        // Cases with 3 to 256 colours become palette pictures, so raswrite is handed a mapped
        // graphic.
        if (c.colours > 2 && c.colours <= 256)
            image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        const Graphic graphic = filterhost::GraphicFromImage(image);
        // The expected depth is 1 bit for two colours, 8 for up to 256, and 24 otherwise. The
        // assert confirms the graphic has that depth before export.
        const uint16_t bits = c.colours == 2 ? 1 : c.colours <= 256 ? 8 : 24;
        ASSERT_EQ(graphic.GetBitmapEx().GetBitmap().GetBitCount(), bits) << c.name;
        Bytes file;
        ASSERT_TRUE(m_raswrite.Export(graphic, file)) << c.name;
        const QString ras = Path("ours.ras");
        test::WriteFile(ras, file);
        // The comparison is against the converted image that was exported, not the unconverted
        // picture.
        EXPECT_EQ(NetpbmPixels(ras), test::RgbOf(image)) << c.name;
    }
}

} // namespace
