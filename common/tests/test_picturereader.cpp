// The house's picture reader on real files: whole and cut-short pictures of
// every type, inputs that are no regular file, the PNG bombs, the caps, and
// the PNG layouts that libpng decodes for the reader compared with Qt's own
// decoding.
#include "testsupport/childrun.h"
#include "testsupport/picturefixtures.h"
#include "common/picturereader.h"
#include "testsupport/specialfiles.h"

#include "testsupport/filecontents.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using testsupport::noisePicture;

QByteArray encoded(const QImage &image, const char *format)
{
    return qstrcmp(format, "gif") == 0 ? testsupport::gifPicture(image) : testsupport::encodedWithQt(image, format);
}

// The picture's pixels, alpha and all, for comparing: the colour space a
// file may name is not kept by the reader.
QImage comparable(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    pixels.setColorSpace(QColorSpace());
    return pixels;
}

// The grey levels gifPicture() writes.
QImage greyLevels(const QImage &image)
{
    QImage grey(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int level = qGray(image.pixel(x, y));
            grey.setPixel(x, y, qRgb(level, level, level));
        }
    return grey;
}

class PictureReader : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        EXPECT_TRUE(testsupport::writeAll(path(name), bytes));
        return path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(PictureReader, WholePicturesOfEveryTypeAreRead)
{
    struct Case {
        const char *format;
        bool exact; // lossless: every pixel as written
    };
    const Case cases[] = {{"png", true}, {"bmp", true}, {"gif", true}, {"jpeg", false}};
    const QImage noise = noisePicture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = write(QStringLiteral("whole.") + c.format, encoded(noise, c.format));
        const mason::Picture picture = mason::loadPicture(file, mason::PictureLimits());
        ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error.toStdString();
        EXPECT_EQ(picture.image.size(), noise.size());
        const QImage expected = qstrcmp(c.format, "gif") == 0 ? greyLevels(noise) : noise;
        if (c.exact) {
            EXPECT_EQ(comparable(picture.image), comparable(expected));
        }
    }
}

// A picture whose data ends early is refused, not filled in with black or
// grey: the first half of each type, and the files whose end marker alone
// is missing.
TEST_F(PictureReader, CutShortPicturesAreRefused)
{
    struct Case {
        const char *format;
        const char *how;
        qsizetype (*keep)(qsizetype size);
    };
    const Case cases[] = {
        {"bmp", "half", [](qsizetype size) { return size / 2; }},
        {"bmp", "the last byte missing", [](qsizetype size) { return size - 1; }},
        {"bmp", "the header only", [](qsizetype) { return qsizetype(54); }},
        {"gif", "half", [](qsizetype size) { return size / 2; }},
        {"gif", "without its trailer", [](qsizetype size) { return size - 1; }},
        {"jpeg", "half", [](qsizetype size) { return size / 2; }},
        {"jpeg", "without its end marker", [](qsizetype size) { return size - 2; }},
        {"png", "half", [](qsizetype size) { return size / 2; }},
        {"png", "without IEND", [](qsizetype size) { return size - 12; }},
    };
    const QImage noise = noisePicture();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + ", " + c.how);
        const QByteArray whole = encoded(noise, c.format);
        const QString file = write(QStringLiteral("cut.") + c.format, whole.left(c.keep(whole.size())));
        const mason::Picture picture = mason::loadPicture(file, mason::PictureLimits());
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_EQ(picture.error, file + QStringLiteral(" is cut short"));
        EXPECT_TRUE(picture.image.isNull());
        const mason::Picture fromBytes
            = mason::decodePicture(whole.left(c.keep(whole.size())), QStringLiteral("bytes"), mason::PictureLimits());
        EXPECT_EQ(fromBytes.error, QStringLiteral("bytes is cut short"));
    }
}

// A FIFO nobody writes to, a directory and a device are refused at once:
// the read runs in a child process that is killed after ten seconds, so a
// reader that waits fails instead of hanging the tests.
TEST_F(PictureReader, InputsThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    testsupport::FifoCatcher heldFifo(path("held.png")); // a FIFO with a reader and writer: bytes could come
    ASSERT_TRUE(heldFifo.valid());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
    const QString cases[] = {path("fifo.png"), path("held.png"), path("folder.png"), QStringLiteral("/dev/null")};
    for (const QString &input : cases) {
        SCOPED_TRACE(input.toStdString());
        const testsupport::ChildRun picture = testsupport::runInChild(
            [&input] { return mason::loadPicture(input, mason::PictureLimits()).error.toUtf8(); },
            std::chrono::seconds(10));
        EXPECT_TRUE(picture.finished);
        EXPECT_EQ(QString::fromUtf8(picture.report), input + QStringLiteral(" is not a regular file"));
        const testsupport::ChildRun other = testsupport::runInChild(
            [&input] {
                QFile file;
                QString error;
                return mason::openInputFile(file, input, &error) ? QByteArray("opened") : error.toUtf8();
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(other.finished);
        EXPECT_EQ(QString::fromUtf8(other.report), input + QStringLiteral(" is not a regular file"));
    }
    // A regular file through a symbolic link is read as ever.
    const QString file = write(QStringLiteral("real.bmp"), encoded(noisePicture(), "bmp"));
    ASSERT_TRUE(QFile::link(file, path("link.bmp")));
    EXPECT_EQ(mason::loadPicture(path("link.bmp"), mason::PictureLimits()).fault, mason::PictureFault::None);
}

// An 8 x 8 PNG with 400 (or 1000) text chunks of 5 MiB each once
// decompressed, and one whose image data decompresses to 10 GiB of zeros:
// each is read in a child process of its own, whose peak memory and time
// are measured. Either the 8 x 8 pixels come back or one line says why not.
TEST_F(PictureReader, PngBombsCostLittleMemoryAndTime)
{
    struct Case {
        const char *name;
        QByteArray (*make)();
    };
    const Case cases[] = {
        {"400 compressed text chunks", [] { return testsupport::textBombPng(400); }},
        {"1000 compressed text chunks", [] { return testsupport::textBombPng(1000); }},
        {"10 GiB of zero image data", [] { return testsupport::imageDataBombPng(10); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = write(QStringLiteral("bomb.png"), c.make());
        const testsupport::ChildRun idle
            = testsupport::runInChild([] { return QByteArray("idle"); }, std::chrono::seconds(10));
        const testsupport::ChildRun run = testsupport::runInChild(
            [&file] {
                const mason::Picture picture = mason::loadPicture(file, mason::PictureLimits());
                if (picture.fault != mason::PictureFault::None)
                    return QByteArray("refused: ") + picture.error.toUtf8();
                return QByteArray("decoded ") + QByteArray::number(picture.image.width()) + 'x'
                    + QByteArray::number(picture.image.height());
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        std::printf("%s (%lld bytes): %s; %.3f s, peak %ld KiB (an idle child: %ld KiB)\n", c.name,
                    static_cast<long long>(QFileInfo(file).size()), run.report.constData(), run.seconds, run.peakKiB,
                    idle.peakKiB);
        RecordProperty(std::string(c.name) + " peak KiB", std::to_string(run.peakKiB));
        EXPECT_LT(run.peakKiB, 256 * 1024);
        EXPECT_LT(run.seconds, 10.0);
        EXPECT_TRUE(run.report == "decoded 8x8" || (run.report.startsWith("refused: ") && !run.report.contains('\n')))
            << run.report.constData();
    }
}

// The header's size is judged before a pixel is decoded, for every type.
TEST_F(PictureReader, PicturesLargerThanTheCapsAreRefused)
{
    mason::PictureLimits limits;
    limits.maxSide = 32;
    limits.maxPixels = 32 * 32;
    const QImage noise = noisePicture();
    for (const char *format : {"png", "bmp", "gif", "jpeg"}) {
        SCOPED_TRACE(format);
        const mason::Picture picture = mason::decodePicture(encoded(noise, format), QStringLiteral("big"), limits);
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_TRUE(picture.error.startsWith(QStringLiteral("the picture declares 64x64 pixels")))
            << picture.error.toStdString();
    }
    // What the decoding may allocate is capped too: with a cap of 1 MiB the
    // 64 x 64 picture is decoded, one of 1024 x 512 pixels (2 MiB) is not.
    limits = mason::PictureLimits();
    limits.allocationLimitMiB = 1;
    QImage wide(1024, 512, QImage::Format_RGB32);
    wide.fill(qRgb(200, 30, 40));
    for (const char *format : {"png", "bmp"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(mason::decodePicture(encoded(noise, format), QStringLiteral("small"), limits).fault,
                  mason::PictureFault::None);
        const mason::Picture picture = mason::decodePicture(encoded(wide, format), QStringLiteral("wide"), limits);
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_TRUE(picture.image.isNull());
    }
    limits = mason::PictureLimits();
    limits.maxFileBytes = 100;
    const mason::Picture tooLong = mason::loadPicture(write("long.bmp", encoded(noise, "bmp")), limits);
    EXPECT_EQ(tooLong.error, QStringLiteral("the file is larger than 0 MiB"));
}

// Pictures that cannot be decoded give one line with the decoder's reason,
// and none of the decoder's own warnings reach the message handler (and so
// standard error).
TEST_F(PictureReader, UndecodablePicturesGiveOneLineAndNoWarnings)
{
    const QImage noise = noisePicture();
    QByteArray badJpeg = encoded(noise, "jpeg");
    badJpeg[badJpeg.indexOf("\xFF\xC0") + 9] = char(0x7F); // an impossible component count
    QByteArray badPng = encoded(noise, "png");
    badPng[badPng.indexOf("IDAT") + 10] = char(~badPng[badPng.indexOf("IDAT") + 10]); // the CRC no longer holds
    QByteArray badBmp = encoded(noise, "bmp");
    badBmp[28] = 7; // 7 bits a pixel
    QByteArray badGif = testsupport::gifPicture(noise);
    badGif[badGif.indexOf(char(0x2C), 13 + 768)] = char(0x99); // no block starts so
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"jpeg", badJpeg}, {"png", badPng}, {"bmp", badBmp}, {"gif", badGif}, {"text", QByteArray("hello")},
    };
    static int messages = 0;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++messages; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages = 0;
        const mason::Picture picture = mason::decodePicture(c.bytes, QStringLiteral("bad"), mason::PictureLimits());
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_FALSE(picture.error.isEmpty());
        EXPECT_FALSE(picture.error.contains(QLatin1Char('\n'))) << picture.error.toStdString();
        EXPECT_EQ(messages, 0);
    }
    qInstallMessageHandler(previous);
}

// The PNG layouts libpng decodes for the reader give the pixels Qt's own PNG
// decoder gives: palettes with transparency, grey of 1, 8 and 16 bits, 16-bit
// colour, alpha, and an interlaced picture.
TEST_F(PictureReader, PngLayoutsMatchQtsDecoding)
{
    const QImage noise = noisePicture();
    QImage palette = noise.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = palette.colorTable();
    table[0] = qRgba(10, 20, 30, 40);
    palette.setColorTable(table);
    QImage alpha = noise.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y)
        alpha.setPixel(y, y, qRgba(1, 2, 3, y * 4));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"palette with transparency", testsupport::encodedWithQt(palette, "png")},
        {"grey, 1 bit", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Mono), "png")},
        {"grey, 8 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Grayscale8), "png")},
        {"grey, 16 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Grayscale16), "png")},
        {"colour, 16 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_RGBX64), "png")},
        {"alpha", testsupport::encodedWithQt(alpha, "png")},
        {"interlaced", testsupport::readAll(QStringLiteral(PICTURE_SEEDS "/palette-interlaced.png"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const mason::Picture picture = mason::decodePicture(c.bytes, QStringLiteral("layout"), mason::PictureLimits());
        ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error.toStdString();
        const QImage expected = QImage::fromData(c.bytes, "png");
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(comparable(picture.image), comparable(expected));
    }
}

} // namespace
