// The house's picture reader on real files: whole and cut-short pictures of
// every type, inputs that are no regular file, the PNG bombs, the caps, and
// the layouts of each type compared with what Qt's decoders (the reader the
// house used before) make of the same bytes: pixels, colour tables, indices
// and transparency, so that every conversion stays as it was.
#include "testsupport/childrun.h"
#include "testsupport/filecontents.h"
#include "testsupport/nonregularfiles.h"
#include "testsupport/picturefixtures.h"

#include "common/picturereader.h"
#include "common/qtpicture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

using testsupport::noisePicture;
using testsupport::viewOf;

QByteArray encoded(const QImage &image, const char *format)
{
    return qstrcmp(format, "gif") == 0 ? testsupport::gifPicture(image) : testsupport::encodedWithQt(image, format);
}

mason::Picture decode(const QByteArray &bytes, const char *name = "bytes",
                      const mason::PictureLimits &limits = mason::PictureLimits())
{
    return mason::decodePicture(viewOf(bytes), name, limits);
}

// The picture's pixels, alpha and all, for comparing: the colour space a
// file may name is not kept by the reader.
QImage comparable(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    pixels.setColorSpace(QColorSpace());
    return pixels;
}

QImage comparable(const mason::Image &image)
{
    return comparable(mason::toQImage(image));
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

// What Qt's reader made of the bytes, as the house's reader used it (its
// warnings kept from the test's output).
QImage byQt(const QByteArray &bytes)
{
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    const auto read = [&bytes](QImage *into) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        return reader.read(into);
    };
    // Qt's BMP reader leaves the pixels that run-length data skips as its
    // allocation found them (zero in a fresh page, a fill pattern under
    // AddressSanitizer). Read a second time into a zeroed picture of the same
    // shape, which the reader reuses, so that those pixels are 0 every time.
    QImage image;
    if (!read(&image))
        return QImage();
    if (bytes.startsWith("BM")) {
        image.fill(0);
        read(&image);
    }
    return image;
}

bool indexedByQt(const QImage &image)
{
    return image.colorCount() > 0
        && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
            || image.format() == QImage::Format_MonoLSB);
}

// The reader's picture against Qt's decoding of the same bytes: the pixels
// (colour and alpha), whether the picture keeps its indices, and then the
// indices themselves and the colour table Qt gave (the reader's may go on
// past it, for indices the table does not reach), and the transparency.
void expectAsQt(const QByteArray &bytes, const mason::PictureLimits &limits = mason::PictureLimits())
{
    const QImage qt = byQt(bytes);
    ASSERT_FALSE(qt.isNull());
    const mason::Picture picture = decode(bytes, "bytes", limits);
    ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
    EXPECT_EQ(comparable(picture.image), comparable(qt));
    ASSERT_EQ(picture.image.indexed(), indexedByQt(qt));
    EXPECT_EQ(picture.hasAlpha, qt.hasAlphaChannel());
    EXPECT_EQ(picture.oneBit, qt.format() == QImage::Format_Mono);
    if (!picture.image.indexed())
        return;
    const QImage indices = qt.convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = indices.colorTable();
    ASSERT_GE(picture.image.colours.size(), std::size_t(table.size()));
    EXPECT_TRUE(std::equal(table.begin(), table.end(), picture.image.colours.begin()));
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            ASSERT_EQ(picture.image.indices[std::size_t(y) * std::size_t(qt.width()) + std::size_t(x)],
                      indices.pixelIndex(x, y))
                << "at " << x << "," << y;
}

// What a piece of work writes to standard error (descriptor 2) while it runs.
template <typename Work> std::string standardErrorOf(Work work)
{
    std::fflush(stderr);
    FILE *capture = std::tmpfile();
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string written;
    std::rewind(capture);
    for (int c = 0; (c = std::fgetc(capture)) != EOF;)
        written += char(c);
    std::fclose(capture);
    return written;
}

QByteArray little(std::initializer_list<std::pair<std::uint32_t, int>> fields)
{
    QByteArray bytes;
    for (const auto &[value, size] : fields)
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A colour table of BMP entries (blue, green, red, 0), or of 3-byte ones.
QByteArray bmpTable(const std::vector<QRgb> &colours, int entryBytes = 4)
{
    QByteArray table;
    for (QRgb c : colours) {
        table.append(char(qBlue(c)));
        table.append(char(qGreen(c)));
        table.append(char(qRed(c)));
        if (entryBytes == 4)
            table.append(char(0));
    }
    return table;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

class PictureReader : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    std::string file(const QString &name) const { return QFile::encodeName(path(name)).toStdString(); }
    std::string write(const QString &name, const QByteArray &bytes) const
    {
        EXPECT_TRUE(testsupport::writeAll(path(name), bytes));
        return file(name);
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
        const QByteArray bytes = encoded(noise, c.format);
        const mason::Picture picture
            = mason::loadPicture(write(QStringLiteral("whole.") + c.format, bytes), mason::PictureLimits());
        ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
        EXPECT_EQ(picture.image.width, noise.width());
        EXPECT_EQ(picture.image.height, noise.height());
        const QImage expected = qstrcmp(c.format, "gif") == 0 ? greyLevels(noise) : noise;
        if (c.exact)
            EXPECT_EQ(comparable(picture.image), comparable(expected));
        else
            EXPECT_EQ(comparable(picture.image), comparable(byQt(bytes)));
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
        const QByteArray cut = whole.left(c.keep(whole.size()));
        const std::string name = write(QStringLiteral("cut.") + c.format, cut);
        const mason::Picture picture = mason::loadPicture(name, mason::PictureLimits());
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_EQ(picture.error, name + " is cut short");
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_EQ(decode(cut).error, "bytes is cut short");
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
            [&input] {
                return QByteArray::fromStdString(
                    mason::loadPicture(QFile::encodeName(input).toStdString(), mason::PictureLimits()).error);
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(picture.finished);
        EXPECT_EQ(QString::fromUtf8(picture.report), input + QStringLiteral(" is not a regular file"));
        const testsupport::ChildRun other = testsupport::runInChild(
            [&input] {
                QFile file;
                mason::Error error;
                return mason::openInputFile(file, input, &error) ? QByteArray("opened")
                                                                 : QByteArray::fromStdString(error);
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(other.finished);
        EXPECT_EQ(QString::fromUtf8(other.report), input + QStringLiteral(" is not a regular file"));
    }
    // A regular file through a symbolic link is read as ever.
    write(QStringLiteral("real.bmp"), encoded(noisePicture(), "bmp"));
    ASSERT_TRUE(QFile::link(path("real.bmp"), path("link.bmp")));
    EXPECT_EQ(mason::loadPicture(file("link.bmp"), mason::PictureLimits()).fault, mason::PictureFault::None);
}

// Standard input is read where the caller allows it, and refused otherwise.
TEST_F(PictureReader, StandardInputIsReadOnlyWhereAllowed)
{
    const QByteArray png = encoded(noisePicture(), "png");
    for (const mason::StandardInput allowed : {mason::StandardInput::Allowed, mason::StandardInput::Refused}) {
        const testsupport::ChildRun run = testsupport::runInChild(
            [&png, allowed] {
                int fds[2];
                if (::pipe(fds) != 0 || ::write(fds[1], png.constData(), size_t(png.size())) != png.size())
                    return QByteArray("no pipe");
                ::close(fds[1]);
                ::dup2(fds[0], 0);
                const mason::Picture picture = mason::loadPicture("/dev/stdin", mason::PictureLimits(), allowed);
                return picture.fault == mason::PictureFault::None
                    ? QByteArray::number(picture.image.width) + 'x' + QByteArray::number(picture.image.height)
                    : QByteArray::fromStdString(picture.error);
            },
            std::chrono::seconds(10));
        EXPECT_EQ(run.report,
                  allowed == mason::StandardInput::Allowed ? QByteArray("64x64")
                                                           : QByteArray("/dev/stdin is not a regular file"));
    }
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
        const std::string name = write(QStringLiteral("bomb.png"), c.make());
        const testsupport::ChildRun idle
            = testsupport::runInChild([] { return QByteArray("idle"); }, std::chrono::seconds(10));
        const testsupport::ChildRun run = testsupport::runInChild(
            [&name] {
                const mason::Picture picture = mason::loadPicture(name, mason::PictureLimits());
                if (picture.fault != mason::PictureFault::None)
                    return QByteArray("refused: ") + QByteArray::fromStdString(picture.error);
                return QByteArray("decoded ") + QByteArray::number(picture.image.width) + 'x'
                    + QByteArray::number(picture.image.height);
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        std::printf("%s (%lld bytes): %s; %.3f s, peak %ld KiB (an idle child: %ld KiB)\n", c.name,
                    static_cast<long long>(QFileInfo(path("bomb.png")).size()), run.report.constData(), run.seconds,
                    run.peakKiB, idle.peakKiB);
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
        const mason::Picture picture = decode(encoded(noise, format), "big", limits);
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_EQ(picture.error.rfind("the picture declares 64x64 pixels", 0), 0u) << picture.error;
    }
    // What the decoding may allocate is capped too: with a cap of 1 MiB the
    // 64 x 64 picture is decoded, one of 1024 x 512 pixels (2 MiB) is not.
    limits = mason::PictureLimits();
    limits.allocationLimitMiB = 1;
    QImage wide(1024, 512, QImage::Format_RGB32);
    wide.fill(qRgb(200, 30, 40));
    for (const char *format : {"png", "bmp", "gif", "jpeg"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(decode(encoded(noise, format), "small", limits).fault, mason::PictureFault::None);
        const mason::Picture picture = decode(encoded(wide, format), "wide", limits);
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_EQ(picture.error, "the picture's 1024x512 pixels need more than 1 MiB");
        EXPECT_TRUE(picture.image.isNull());
    }
    limits = mason::PictureLimits();
    limits.maxFileBytes = 100;
    const mason::Picture tooLong = mason::loadPicture(write("long.bmp", encoded(noise, "bmp")), limits);
    EXPECT_EQ(tooLong.error, "the file is larger than 0 MiB");
    EXPECT_EQ(decode(encoded(noise, "png"), "long", limits).error, "the file is larger than 0 MiB");
}

// Pictures that cannot be decoded give one line with the decoder's reason,
// and none of the decoders writes anything to standard error, also where it
// only warns (a JPEG whose entropy-coded data is damaged still decodes, as
// it did).
TEST_F(PictureReader, UndecodablePicturesGiveOneLineAndNothingOnStandardError)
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
    QByteArray noPicture = testsupport::gifPicture(noise);
    noPicture = noPicture.left(13 + 768) + char(0x3B); // the trailer right after the screen
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"jpeg", badJpeg},
        {"png", badPng},
        {"bmp", badBmp},
        {"gif", badGif},
        {"gif without a frame", noPicture},
        {"text", QByteArray("hello")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Picture picture;
        EXPECT_EQ(standardErrorOf([&] { picture = decode(c.bytes, "bad"); }), "");
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_FALSE(picture.error.empty());
        EXPECT_EQ(picture.error.find('\n'), std::string::npos) << picture.error;
    }
    QByteArray damaged = encoded(noise, "jpeg");
    const qsizetype scan = damaged.indexOf("\xFF\xDA");
    for (qsizetype at = scan + 40; at < damaged.size() - 40; at += 97)
        if (damaged[at] != char(0xFF) && damaged[at - 1] != char(0xFF))
            damaged[at] = char(damaged[at] ^ 0x55);
    mason::Picture picture;
    EXPECT_EQ(standardErrorOf([&] { picture = decode(damaged); }), "");
    ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
    EXPECT_EQ(comparable(picture.image), comparable(byQt(damaged)));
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
        bool indexed;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"palette with transparency", testsupport::encodedWithQt(palette, "png"), true, true},
        {"grey, 1 bit", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Mono), "png"), true, false},
        {"grey, 8 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Grayscale8), "png"), false,
         false},
        {"grey, 16 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Grayscale16), "png"), false,
         false},
        {"colour, 16 bits", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_RGBX64), "png"), false,
         false},
        {"alpha", testsupport::encodedWithQt(alpha, "png"), false, true},
        {"interlaced", testsupport::readAll(QStringLiteral(PICTURE_SEEDS "/palette-interlaced.png")), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const mason::Picture picture = decode(c.bytes, "layout");
        ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
        const QImage expected = QImage::fromData(c.bytes, "png");
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(comparable(picture.image), comparable(expected));
        EXPECT_EQ(picture.image.indexed(), c.indexed);
        EXPECT_EQ(picture.hasAlpha, c.hasAlpha);
    }
}

// A palette index past the end of a PNG's palette reads as opaque black: the
// colour table is widened to cover it.
TEST_F(PictureReader, PngIndicesPastThePaletteReadAsOpaqueBlack)
{
    // A 2 x 1 picture of 8-bit indices 1 and 5 with a palette of two entries.
    QByteArray header;
    for (quint32 value : {2u, 1u})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((value >> shift) & 0xFF));
    header.append(QByteArray("\x08\x03\x00\x00\x00", 5));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + testsupport::pngChunk("IHDR", header)
        + testsupport::pngChunk("PLTE", QByteArray("\x10\x20\x30\x40\x50\x60", 6))
        + testsupport::pngChunk("IDAT", testsupport::zlibCompressed(QByteArray("\x00\x01\x05", 3)))
        + testsupport::pngChunk("IEND", {});
    const mason::Picture picture = decode(png);
    ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
    ASSERT_TRUE(picture.image.indexed());
    EXPECT_EQ(picture.image.indices, (std::vector<std::uint8_t>{1, 5}));
    EXPECT_EQ(picture.image.colours,
              (std::vector<mason::Argb>{qRgb(0x10, 0x20, 0x30), qRgb(0x40, 0x50, 0x60), qRgb(0, 0, 0), qRgb(0, 0, 0),
                                        qRgb(0, 0, 0), qRgb(0, 0, 0)}));
}

// Every kind of BMP Qt's reader took gives the pixels, indices and colour
// table it gave: 1-bit pictures with their lighter colour moved first, 4-
// and 8-bit ones, run-length data, top-down rows, the old core header and
// the OS/2 one, 16 bits, bit fields of any width, alpha where the header
// names it, and pixels whose offset points back into the headers.
TEST_F(PictureReader, BmpKindsMatchQtsDecoding)
{
    const std::vector<QRgb> four{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(1, 2, 3)};
    const QByteArray row32 = little({{0x3FF003FFu, 4}, {0x80100401u, 4}});
    const QByteArray bgra = bytes({10, 20, 30, 128, 40, 50, 60, 0});
    const std::array<std::uint32_t, 4> rgbaMasks{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    struct Case {
        const char *name;
        testsupport::BmpPlan plan;
    };
    const Case cases[] = {
        {"1-bit, the darker colour first",
         {.width = 11,
          .height = 2,
          .bits = 1,
          .table = bmpTable({qRgb(0, 0, 0), qRgb(255, 255, 255)}),
          .pixels = bytes({0xA5, 0x40, 0, 0, 0x5A, 0x80, 0, 0})}},
        {"1-bit, the lighter colour first",
         {.width = 11,
          .height = 2,
          .bits = 1,
          .table = bmpTable({qRgb(250, 240, 230), qRgb(9, 8, 7)}),
          .pixels = bytes({0xA5, 0x40, 0, 0, 0x5A, 0x80, 0, 0})}},
        {"1-bit with one colour",
         {.width = 3,
          .height = 2,
          .bits = 1,
          .colorsUsed = 1,
          .table = bmpTable({qRgb(9, 8, 7)}),
          .pixels = bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})}},
        {"4-bit",
         {.width = 5,
          .height = 1,
          .bits = 4,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0x01, 0x23, 0x10, 0})}},
        {"8-bit, an index past the table",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 9, 1, 0})}},
        {"8-bit top-down",
         {.width = 3,
          .height = -2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 1, 1, 0})}},
        {"8-bit run-length",
         {.width = 6,
          .height = 3,
          .bits = 8,
          .compression = 1,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 6, 2, 0, 0, 0, 4, 1, 2, 3, 0, 2, 3, 0, 1})}},
        {"4-bit run-length",
         {.width = 7,
          .height = 2,
          .bits = 4,
          .compression = 2,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({5, 0x12, 0, 2, 0x31, 0, 0, 0, 0, 3, 0x31, 0x20, 4, 0x23, 0, 1})}},
        {"8-bit run-length, top-down",
         {.width = 3,
          .height = -2,
          .bits = 8,
          .compression = 1,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({3, 1, 0, 0, 2, 2, 1, 3, 0, 1})}},
        {"24-bit core header",
         {.headerBytes = 12,
          .width = 2,
          .height = 2,
          .bits = 24,
          .pixels = bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})}},
        {"8-bit core header",
         {.headerBytes = 12,
          .width = 3,
          .height = 1,
          .bits = 8,
          .table = bmpTable(std::vector<QRgb>(256, qRgb(4, 5, 6)), 3),
          .pixels = bytes({0, 1, 3, 0})}},
        {"8-bit OS/2 header",
         {.headerBytes = 64,
          .width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 1, 1, 0})}},
        {"16-bit bit fields, OS/2 header",
         {.headerBytes = 64,
          .width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F, 0},
          .masksAfterHeader = true,
          .pixels = little({{0x7FFF, 2}, {0x1234, 2}})}},
        {"16-bit 5-5-5",
         {.width = 2, .height = 2, .bits = 16, .pixels = little({{0x7FFF, 2}, {0x1234, 2}, {0x8421, 2}, {0x0001, 2}})}},
        {"16-bit 5-6-5",
         {.width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F, 0},
          .masksAfterHeader = true,
          .pixels = little({{0x7FFF, 2}, {0x1234, 2}})}},
        {"16-bit 4-4-4-4 with alpha",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .pixels = little({{0x8FFF, 2}, {0x1234, 2}})}},
        {"16-bit 5-5-5 with a V4 header",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 16,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .pixels = little({{0x8FFF, 2}, {0x1234, 2}})}},
        {"32-bit, the fourth byte ignored", {.width = 2, .height = 1, .bits = 32, .pixels = bgra}},
        {"32-bit with an alpha mask",
         {.headerBytes = 108, .width = 2, .height = 1, .bits = 32, .masks = rgbaMasks, .pixels = bgra}},
        {"32-bit with an alpha mask of the lowest byte",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 32,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF},
          .pixels = bgra}},
        {"32-bit bit fields with alpha, V5 header",
         {.headerBytes = 124,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = rgbaMasks,
          .pixels = bgra}},
        {"32-bit bit fields of odd masks",
         {.width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x00F0000F, 0x0000FF00, 0xFF000000, 0},
          .masksAfterHeader = true,
          .pixels = row32}},
        {"32-bit bit fields of 10 bits",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
          .pixels = row32}},
        {"24-bit V4 header",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 24,
          .masks = rgbaMasks,
          .pixels = bytes({1, 2, 3, 4, 5, 6, 0, 0})}},
        {"8-bit V5 header",
         {.headerBytes = 124,
          .width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 1, 1, 0})}},
        {"pixels said to start inside the colour table",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 1, 1, 0}),
          .pixelsAt = 14 + 40 + 4}},
        {"pixels said to start at 0",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = bmpTable(four),
          .pixels = bytes({0, 1, 2, 0, 3, 1, 1, 0}),
          .pixelsAt = 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectAsQt(testsupport::bmpFile(c.plan));
    }
    // A row longer than the pieces the decoder hands over.
    QImage wide(20000, 2, QImage::Format_RGB32);
    for (int x = 0; x < wide.width(); ++x) {
        wide.setPixel(x, 0, qRgb(x & 0xFF, (x >> 8) & 0xFF, 7));
        wide.setPixel(x, 1, qRgb(9, x & 0xFF, (x >> 8) & 0xFF));
    }
    mason::PictureLimits wideLimits;
    wideLimits.maxSide = 20000;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        SCOPED_TRACE(int(format));
        expectAsQt(testsupport::encodedWithQt(wide.convertToFormat(format), "bmp"), wideLimits);
    }
    // Qt's own writer's files of every depth.
    const QImage noise = noisePicture();
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGB32}) {
        SCOPED_TRACE(int(format));
        QImage image = noise.convertToFormat(format);
        if (format == QImage::Format_Indexed8)
            image.setColorTable(image.colorTable().mid(0, 12)); // written at 4 bits
        expectAsQt(testsupport::encodedWithQt(image, "bmp"));
    }
}

// The BMPs Qt's reader refused are refused in one line.
TEST_F(PictureReader, BmpKindsQtRefusedAreRefused)
{
    const QByteArray twoRows = bytes({0, 1, 2, 0, 3, 1, 1, 0});
    struct Case {
        const char *name;
        testsupport::BmpPlan plan;
    };
    const Case cases[] = {
        {"a header of 56 bytes",
         {.headerBytes = 56,
          .width = 3,
          .height = 1,
          .bits = 24,
          .pixels = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0})}},
        {"7 bits a pixel", {.width = 4, .height = 2, .bits = 7, .pixels = twoRows}},
        {"two planes",
         {.width = 2,
          .height = 2,
          .planes = 2,
          .bits = 8,
          .colorsUsed = 1,
          .table = bmpTable({qRgb(1, 2, 3)}),
          .pixels = twoRows}},
        {"a colour table of 300 entries",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 300,
          .table = bmpTable(std::vector<QRgb>(300)),
          .pixels = twoRows}},
        {"24 bits in bit fields",
         {.width = 2,
          .height = 1,
          .bits = 24,
          .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0},
          .masksAfterHeader = true,
          .pixels = bytes({1, 2, 3, 4, 5, 6, 0, 0})}},
        {"alpha bit fields",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 4,
          .pixels = bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
        {"no width",
         {.width = 0, .height = 2, .bits = 8, .colorsUsed = 1, .table = bmpTable({qRgb(1, 2, 3)}), .pixels = twoRows}},
        {"a mask of all 32 bits",
         {.width = 1,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFFFFFFFF, 0, 0, 0},
          .masksAfterHeader = true,
          .pixels = bytes({1, 2, 3, 4})}},
        {"run-length data of 24 bits",
         {.width = 2, .height = 1, .bits = 24, .compression = 1, .pixels = bytes({2, 1, 0, 1})}},
        {"a table of 256 core entries cut short",
         {.headerBytes = 12,
          .width = 3,
          .height = 1,
          .bits = 8,
          .table = bmpTable({qRgb(1, 2, 3)}, 3),
          .pixels = bytes({0, 0, 0, 0}),
          .pixelsAt = 26 + 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = testsupport::bmpFile(c.plan);
        EXPECT_TRUE(byQt(file).isNull());
        const mason::Picture picture = decode(file, "bad.bmp");
        EXPECT_EQ(picture.fault, mason::PictureFault::Format);
        EXPECT_FALSE(picture.error.empty());
        EXPECT_EQ(picture.error.find('\n'), std::string::npos) << picture.error;
        EXPECT_TRUE(picture.image.isNull());
    }
}

// Pixels that run-length data skips (with a move, an early end of line or
// of the picture) are index 0; data that ends before its end-of-picture code
// and last line is cut short, as every BMP whose data ends early.
TEST_F(PictureReader, RunLengthDataSkipsToZeroAndMayNotEndEarly)
{
    testsupport::BmpPlan skipping{.width = 4,
                                  .height = 3,
                                  .bits = 8,
                                  .compression = 1,
                                  .colorsUsed = 4,
                                  .table = bmpTable({qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)}),
                                  .pixels = bytes({1, 1,       // one of 1 on the bottom line, then its end
                                                   0, 0,       //
                                                   0, 2, 1, 0, // a move one to the right
                                                   2, 2,       // two of 2
                                                   0, 1})};    // the end: the top line stays 0
    const mason::Picture picture = decode(testsupport::bmpFile(skipping));
    ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
    EXPECT_EQ(picture.image.indices, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 2, 2, 0, 1, 0, 0, 0}));

    testsupport::BmpPlan plan{.width = 4,
                              .height = 4,
                              .bits = 8,
                              .compression = 1,
                              .colorsUsed = 2,
                              .table = bmpTable({qRgb(0, 0, 0), qRgb(255, 255, 255)}),
                              .pixels = bytes({2, 1, 0, 0, 2, 1})};
    EXPECT_EQ(decode(testsupport::bmpFile(plan), "rle.bmp").error, "rle.bmp is cut short");
    plan.pixels = bytes({0, 4, 1, 1});
    EXPECT_EQ(decode(testsupport::bmpFile(plan), "rle.bmp").error, "rle.bmp is cut short");
}

// GIF frames as Qt's reader drew them on the logical screen: with and
// without transparency, frames smaller than the screen (shown over the
// background or transparent colour), local and missing colour tables,
// interlaced rows (also of frames of fewer than five rows), frames past the
// screen's edge, indices past the table, a screen of no size, and a second
// frame that is not read.
TEST_F(PictureReader, GifFramesMatchQtsDecoding)
{
    const std::vector<QRgb> four{qRgb(200, 10, 20), qRgb(30, 220, 40), qRgb(50, 60, 230), qRgb(7, 8, 9)};
    const auto indices = [](int width, int height, int count) {
        std::vector<std::uint8_t> out(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = std::uint8_t((i * 7 + i / 3) % std::size_t(count));
        return out;
    };
    struct Case {
        const char *name;
        testsupport::GifPlan plan;
    };
    const Case cases[] = {
        {"a whole frame",
         {.screenWidth = 9,
          .screenHeight = 5,
          .globalColours = four,
          .width = 9,
          .height = 5,
          .indices = indices(9, 5, 4)}},
        {"a transparent index",
         {.screenWidth = 9,
          .screenHeight = 5,
          .globalColours = four,
          .transparent = 2,
          .width = 9,
          .height = 5,
          .indices = indices(9, 5, 4)}},
        {"a small frame over the background",
         {.screenWidth = 12,
          .screenHeight = 9,
          .globalColours = four,
          .background = 1,
          .left = 3,
          .top = 2,
          .width = 5,
          .height = 4,
          .indices = indices(5, 4, 4)}},
        {"a small frame with transparency",
         {.screenWidth = 12,
          .screenHeight = 9,
          .globalColours = four,
          .background = 1,
          .transparent = 3,
          .left = 3,
          .top = 2,
          .width = 5,
          .height = 4,
          .indices = indices(5, 4, 4)}},
        {"a local colour table",
         {.screenWidth = 6,
          .screenHeight = 4,
          .width = 6,
          .height = 4,
          .localColours = {qRgb(1, 1, 1), qRgb(90, 80, 70)},
          .indices = indices(6, 4, 2)}},
        {"a local table over a global one",
         {.screenWidth = 8,
          .screenHeight = 4,
          .globalColours = four,
          .background = 2,
          .left = 1,
          .width = 6,
          .height = 4,
          .localColours = {qRgb(1, 1, 1), qRgb(90, 80, 70)},
          .indices = indices(6, 4, 2)}},
        {"no colour table",
         {.screenWidth = 6, .screenHeight = 4, .width = 6, .height = 4, .indices = indices(6, 4, 3)}},
        {"interlaced",
         {.screenWidth = 7,
          .screenHeight = 13,
          .globalColours = four,
          .width = 7,
          .height = 13,
          .interlaced = true,
          .indices = indices(7, 13, 4)}},
        {"interlaced with transparency",
         {.screenWidth = 7,
          .screenHeight = 13,
          .globalColours = four,
          .transparent = 0,
          .width = 7,
          .height = 13,
          .interlaced = true,
          .indices = indices(7, 13, 4)}},
        {"interlaced, three rows",
         {.screenWidth = 5,
          .screenHeight = 3,
          .globalColours = four,
          .width = 5,
          .height = 3,
          .interlaced = true,
          .indices = indices(5, 3, 4)}},
        {"interlaced, past the screen's foot",
         {.screenWidth = 5,
          .screenHeight = 6,
          .globalColours = four,
          .top = 1,
          .width = 5,
          .height = 10,
          .interlaced = true,
          .indices = indices(5, 10, 4)}},
        {"past the screen's edges",
         {.screenWidth = 6,
          .screenHeight = 5,
          .globalColours = four,
          .left = 3,
          .top = 2,
          .width = 6,
          .height = 6,
          .indices = indices(6, 6, 4)}},
        {"indices past the table",
         {.screenWidth = 6,
          .screenHeight = 3,
          .globalColours = four,
          .width = 6,
          .height = 3,
          .indices = indices(6, 3, 9)}},
        {"indices past the table, with transparency",
         {.screenWidth = 6,
          .screenHeight = 3,
          .globalColours = four,
          .transparent = 6,
          .width = 6,
          .height = 3,
          .indices = indices(6, 3, 9)}},
        {"a screen of no size",
         {.globalColours = four, .left = 2, .top = 1, .width = 4, .height = 3, .indices = indices(4, 3, 4)}},
        {"two frames",
         {.screenWidth = 6,
          .screenHeight = 3,
          .globalColours = four,
          .width = 6,
          .height = 3,
          .indices = indices(6, 3, 4),
          .secondFrame = true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectAsQt(testsupport::gifFile(c.plan));
    }
}

// JPEG pictures as Qt's reader decoded them with the same library: grey,
// colour in the usual subsampling and without, progressive, and CMYK (as
// Adobe's programs write it), the last three written by Pillow.
TEST_F(PictureReader, JpegKindsMatchQtsDecoding)
{
    const QImage noise = noisePicture();
    expectAsQt(encoded(noise.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    expectAsQt(encoded(noise, "jpeg"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import random, sys\n"
                                 "from PIL import Image\n"
                                 "random.seed(3)\n"
                                 "rgb = Image.new('RGB', (37, 21))\n"
                                 "rgb.putdata([(random.randrange(256), random.randrange(256), random.randrange(256))"
                                 " for _ in range(37 * 21)])\n"
                                 "d = sys.argv[1] + '/'\n"
                                 "rgb.save(d + 'full.jpg', subsampling=0, quality=90)\n"
                                 "rgb.save(d + 'progressive.jpg', progressive=True)\n"
                                 "rgb.convert('CMYK').save(d + 'cmyk.jpg')\n"),
                  m_dir.path()});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    for (const char *name : {"full.jpg", "progressive.jpg", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        expectAsQt(testsupport::readAll(path(QString::fromLatin1(name))));
    }
}

// The fuzzer's seeds, one or more of each kind, decode as Qt decoded them.
TEST_F(PictureReader, TheFuzzersSeedsDecodeAsQtDid)
{
    const QFileInfoList seeds = QDir(QStringLiteral(PICTURE_SEEDS)).entryInfoList(QDir::Files);
    ASSERT_GE(seeds.size(), 10);
    for (const QFileInfo &seed : seeds) {
        SCOPED_TRACE(seed.fileName().toStdString());
        expectAsQt(testsupport::readAll(seed.filePath()));
    }
}

// The bridge gives Qt's images the shapes the reader's pictures had: an
// indexed picture with its table (one bit a pixel as Qt's one-bit image),
// colour with alpha as ARGB32 and without as RGB32, and back again from Qt's
// images.
TEST_F(PictureReader, TheQtBridgeKeepsPixelsAndShapes)
{
    const QImage noise = noisePicture();
    struct Case {
        const char *name;
        QByteArray bytes;
        QImage::Format format;
    };
    QImage alpha = noise.convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(3, 4, qRgba(1, 2, 3, 4));
    const Case cases[] = {
        {"indexed", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Indexed8), "png"),
         QImage::Format_Indexed8},
        {"alpha", testsupport::encodedWithQt(alpha, "png"), QImage::Format_ARGB32},
        {"opaque", testsupport::encodedWithQt(noise, "bmp"), QImage::Format_RGB32},
        {"one bit", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Mono), "bmp"), QImage::Format_Mono},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = write(QStringLiteral("bridge"), c.bytes);
        const mason::QtPicture read = mason::loadQtPicture(path("bridge"), mason::PictureLimits());
        ASSERT_EQ(read.fault, mason::PictureFault::None) << read.error.toStdString();
        EXPECT_EQ(read.image.format(), c.format);
        EXPECT_EQ(comparable(read.image), comparable(byQt(c.bytes)));
        const mason::Image back = mason::fromQImage(read.image);
        const mason::Picture direct = mason::loadPicture(name, mason::PictureLimits());
        EXPECT_EQ(back.indexed(), direct.image.indexed());
        EXPECT_EQ(back.indices, direct.image.indices);
        EXPECT_EQ(back.colours, direct.image.colours);
        EXPECT_EQ(back.pixels, direct.image.pixels);
    }
    // A one-bit image widens to indices with the table Qt widens it with.
    QImage mono(3, 1, QImage::Format_Mono);
    mono.setColorTable({qRgb(9, 8, 7)});
    mono.fill(0);
    mono.setPixel(1, 0, 1);
    const mason::Image widened = mason::fromQImage(mono);
    EXPECT_EQ(widened.indices, (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(widened.colours, (std::vector<mason::Argb>{qRgb(9, 8, 7), qRgb(255, 255, 255)}));
}

// With other formats allowed, the editors' loader reads what Qt reads
// besides the four, by content or suffix, under the same caps; without,
// such a file is refused.
TEST_F(PictureReader, TheEditorsLoaderTakesQtsOtherFormatsWhenAsked)
{
    const QImage noise = noisePicture();
    write(QStringLiteral("noise.ppm"), testsupport::encodedWithQt(noise, "ppm"));
    const mason::QtPicture other = mason::loadQtPicture(path("noise.ppm"), mason::PictureLimits(), true);
    ASSERT_EQ(other.fault, mason::PictureFault::None) << other.error.toStdString();
    EXPECT_EQ(comparable(other.image), comparable(noise));
    const mason::QtPicture refused = mason::loadQtPicture(path("noise.ppm"), mason::PictureLimits(), false);
    EXPECT_EQ(refused.fault, mason::PictureFault::Format);
    EXPECT_EQ(refused.error, QStringLiteral("not a BMP, JPEG, GIF or PNG picture"));
    mason::PictureLimits small;
    small.maxSide = 32;
    const mason::QtPicture tooLarge = mason::loadQtPicture(path("noise.ppm"), small, true);
    EXPECT_EQ(tooLarge.fault, mason::PictureFault::Format);
    EXPECT_TRUE(tooLarge.error.startsWith(QStringLiteral("the picture declares 64x64 pixels")));
    const mason::QtPicture missing = mason::loadQtPicture(path("missing.png"), mason::PictureLimits(), true);
    EXPECT_EQ(missing.fault, mason::PictureFault::File);
    EXPECT_EQ(missing.error, QStringLiteral("No such file or directory"));
}

// saveImage() encodes with Qt and writes through the house's file writing.
TEST_F(PictureReader, SaveImageWritesWhatQtEncodes)
{
    const QImage noise = noisePicture();
    mason::Error error;
    ASSERT_TRUE(mason::saveImage(file("saved.png"), noise, "PNG", &error)) << error;
    EXPECT_EQ(testsupport::readAll(path("saved.png")), testsupport::encodedWithQt(noise, "png"));
    EXPECT_FALSE(mason::saveImage(file("none.png"), QImage(), "PNG", &error));
    EXPECT_EQ(error, "there is no picture to save");
    EXPECT_FALSE(mason::saveImage(file("odd.xyz"), noise, "no-such-format", &error));
    EXPECT_EQ(error, "the picture could not be encoded");
    EXPECT_FALSE(QFileInfo::exists(path("odd.xyz")));
}

} // namespace
