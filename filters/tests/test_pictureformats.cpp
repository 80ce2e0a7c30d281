// The host's row-by-row BMP and PNG readers and writers judged against Qt's
// decoding (the path they replace) and the peers: files of every kind written
// by Qt, ImageMagick and Pillow read to the same graphic, the BMP writer gives
// Qt's bytes, and the PNG writer's files decode to the graphic's pixels and
// transparency in Qt and in Pillow.

#include "common/atomicfile.h"
#include "filters/host/bitmapaccess.h"
#include "filters/host/bmpfile.h"
#include "filters/host/picturegraphic.h"
#include "filters/host/pngfile.h"
#include "filters/host/qtimage.h"
#include "filters/tests/support/peer.h"

#include "common/bytesource.h"
#include "common/picturereader.h"
#include "testsupport/filecontents.h"
#include "testsupport/picturefixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// What a graphic holds, in a form that compares and prints.
struct Facts {
    // Bit count from the bitmap's read access; it stays 0 when the bitmap cannot be read, so such
    // a graphic matches only another unreadable one.
    uint16_t bits = 0;
    // Filled only for bitmaps that are not 24-bit, in entry order, so a reader that reorders the
    // palette fails the comparison even when colours match; (250, 240, 10) packs to 0xFAF00A.
    std::vector<uint32_t> palette; // 0xRRGGBB
    // Row-major, top row first, one value per pixel: the palette index for an indexed colour,
    // otherwise red, green and blue packed as in the palette.
    std::vector<uint32_t> pixels;  // indexes or 0xRRGGBB
    // One byte per mask pixel, holding that pixel's index in the mask bitmap, in the same row
    // order as the pixels.
    std::vector<uint8_t> mask;     // empty: none
    // The defaulted comparison covers all four members, so one EXPECT_EQ checks bit count, palette
    // order, pixels and mask together.
    bool operator==(const Facts &) const = default;
};

// Flattens a graphic through filterhost::ReadAccess: palette entries first, then every pixel row
// by row, then the mask, read only when the graphic says it is transparent.
Facts FactsOf(const Graphic &graphic)
{
    Facts facts;
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    auto access = filterhost::ReadAccess(bitmap);
    // An unreadable bitmap leaves every field empty; the tests assert that Qt's side has pixels,
    // so two empty results cannot pass as a match.
    if (!access)
        return facts;
    facts.bits = access->GetBitCount();
    // 24-bit pixels carry their colour themselves, so their palette is not compared.
    if (facts.bits != 24)
        for (uint16_t i = 0; i < access->GetPaletteEntryCount(); ++i) {
            const BitmapColor &c = access->GetPaletteColor(i);
            facts.palette.push_back(uint32_t(c.GetRed()) << 16 | uint32_t(c.GetGreen()) << 8 | c.GetBlue());
        }
    for (int64_t y = 0; y < access->Height(); ++y)
        for (int64_t x = 0; x < access->Width(); ++x) {
            // GetPixel takes the row first, then the column.
            const BitmapColor c = access->GetPixel(y, x);
            // Indexes are kept as indexes rather than looked up, so the same picture stored with a
            // different palette order compares unequal.
            facts.pixels.push_back(
                c.IsIndex() ? c.GetIndex() : uint32_t(c.GetRed()) << 16 | uint32_t(c.GetGreen()) << 8 | c.GetBlue());
        }
    if (graphic.IsTransparent()) {
        const Bitmap mask = graphic.GetBitmapEx().GetMask();
        // If the mask bitmap cannot be read, the loop condition fails at once and the mask stays
        // empty.
        auto maskAccess = filterhost::ReadAccess(mask);
        for (int64_t y = 0; maskAccess && y < maskAccess->Height(); ++y)
            for (int64_t x = 0; x < maskAccess->Width(); ++x)
                facts.mask.push_back(static_cast<uint8_t>(maskAccess->GetPixel(y, x).GetIndex()));
    }
    return facts;
}

// gtest prints Facts through this on a failed comparison: the counts and the first eight pixels in
// hex, then back to decimal so the mask size reads as a plain number.
std::ostream &operator<<(std::ostream &out, const Facts &facts)
{
    out << facts.bits << " bits, " << facts.palette.size() << " entries, " << facts.pixels.size() << " pixels ("
        << std::hex;
    // At most eight pixels are printed, so a large picture's failure message stays short.
    for (size_t i = 0; i < std::min<size_t>(facts.pixels.size(), 8); ++i)
        out << facts.pixels[i] << " ";
    return out << std::dec << "...), mask of " << facts.mask.size();
}

// The graphic the picture module made of a file before: Qt's decoding.
Graphic ByQt(const QString &path)
{
    QFile file(path);
    // The first 2048 bytes are read raw for RestoreBmpPaletteOrder; a file that does not open
    // gives an empty array instead.
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(2048) : QByteArray();
    QImageReader reader(path);
    // Keeps Qt from applying orientation metadata, so pixels are compared in the order they are
    // stored.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    // Palette order is restored from those leading bytes before the image becomes a graphic, so
    // the expected palette follows the file.
    filterhost::RestoreBmpPaletteOrder(image, start);
    return filterhost::GraphicFromImage(image);
}

// Opens the file, measures it with fstat and passes descriptor, size, path, graphic and error text
// to the given reader; Result must have a Refused value. A file that cannot be opened or measured
// returns Refused without calling the reader.
template <typename Result, typename Read> Result ReadWith(const QString &path, Graphic &graphic, Read read)
{
    std::string error;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return Result::Refused;
    // The descriptor is closed here once the reader returns, whatever it returned.
    const Result result = read(fd, static_cast<uint64_t>(st.st_size), path.toStdString(), graphic, error);
    ::close(fd);
    // Only Refused adds a failure, with the reader's own error text; Other passes through quietly
    // because some cases expect it.
    if (result == Result::Refused)
        ADD_FAILURE() << path.toStdString() << ": " << error;
    return result;
}

// Each test gets its own fresh temporary directory; every file a test writes or reads lives there.
class PictureFormats : public ::testing::Test {
protected:
    // Stops the test before any file is written if the directory could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Pictures of every kind written by Pillow, named by the kind.
    bool WriteWithPillow(const QString &script)
    {
        // Runs Python with a preamble that builds a 23x9 RGB picture of random colours, seeded
        // with 7 so every run writes the same pixels, and an RGBA copy whose alpha is (index * 37)
        // % 256, pixel 7 getting 259 % 256 = 3; the given script then saves into d, the directory
        // passed as argv[1]. The result is peer::Run's.
        return peer::Run(peer::kPython,
                         {"-c",
                          "import random, sys\n"
                          "from PIL import Image\n"
                          "random.seed(7)\n"
                          "w, h = 23, 9\n"
                          "rgb = Image.new('RGB', (w, h))\n"
                          "rgb.putdata([(random.randrange(256), random.randrange(256), "
                          "random.randrange(256)) for _ in range(w * h)])\n"
                          "rgba = rgb.convert('RGBA')\n"
                          "rgba.putdata([p[:3] + ((i * 37) % 256,) for i, p in "
                          "enumerate(rgb.getdata())])\n"
                          "d = sys.argv[1] + '/'\n"
                              + script,
                          m_dir.path()});
    }

    QTemporaryDir m_dir;
};

// BMP files from Qt's writer, ImageMagick and Pillow read to the graphic
// Qt's decoding made of them: bit count, palette in file order, pixels, mask.
TEST_F(PictureFormats, TheBmpReaderAgreesWithQt)
{
    // Pillow writes 24-bit, 8-bit with 200 colours, 1-bit and 32-bit BMPs; the 12-colour PNG is
    // only the input ImageMagick turns into a 4-bit BMP below.
    ASSERT_TRUE(
        WriteWithPillow("rgb.save(d + 'pil24.bmp')\n"
                        "rgb.convert('P', palette=Image.ADAPTIVE, colors=200).save(d + 'pil8.bmp')\n"
                        "rgb.convert('1').save(d + 'pil1.bmp')\n"
                        "rgba.save(d + 'pil32.bmp')\n"
                        "rgb.convert('P', palette=Image.ADAPTIVE, colors=12).save(d + 'pil12.png')\n"));
    // Every file compared in the loop below; ImageMagick's and Qt's files are appended to it.
    QStringList names{"pil24.bmp", "pil8.bmp", "pil1.bmp", "pil32.bmp"};
    const struct {
        const char *name; // written as PREFIX:NAME from INPUT with the options
        const char *input;
        QStringList options;
        // Picks which of ImageMagick's BMP kinds it writes.
        const char *prefix;
    } magick[] = {
        {"im4.bmp", "pil12.png", {"-type", "Palette"}, "BMP3"},
        {"imrle8.bmp", "pil8.bmp", {"-compress", "RLE"}, "BMP3"},
        {"imv5alpha.bmp", "pil32.bmp", {}, "BMP"},
        {"imv5.bmp", "pil24.bmp", {}, "BMP"},
        {"imcore.bmp", "pil24.bmp", {}, "BMP2"},
    };
    for (const auto &m : magick) {
        // Each conversion must succeed, naming its file on failure, before that file is added to
        // the list.
        ASSERT_TRUE(
            peer::Run(peer::kConvert,
                      QStringList{Path(m.input)} + m.options + QStringList{QString(m.prefix) + ":" + Path(m.name)}))
            << m.name;
        names << m.name;
    }
    // Qt's own kinds: 1, 4 and 8 bits, 24 and 32.
    QImage mono(13, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(250, 240, 10), qRgb(5, 6, 7)}); // the lighter colour first
    // Every pixel starts at index 0, the lighter colour; only (2, 1) is set to the darker one.
    mono.fill(0);
    mono.setPixel(2, 1, 1);
    // A 40-entry table and pixel indexes of (x * 5 + y * 3) % 40, so (6, 4) gets 42 % 40 = 2.
    QImage indexed(7, 5, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 40; ++i)
        table << qRgb(i * 6, 255 - i, i);
    indexed.setColorTable(table);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            indexed.setPixel(x, y, (x * 5 + y * 3) % 40);
    // The same picture remapped to a table of the first 9 colours, saved as qt4.bmp.
    const QImage few = indexed.convertToFormat(QImage::Format_Indexed8, table.mid(0, 9));
    // Pillow's 24-bit picture decoded by Qt and converted to RGB888 before Qt writes it again.
    const QImage rgb = QImage(Path("pil24.bmp")).convertToFormat(QImage::Format_RGB888);
    // The saves run in order and the assertion fails at the first that does not succeed.
    ASSERT_TRUE(mono.save(Path("qt1.bmp")) && indexed.save(Path("qt8.bmp")) && few.save(Path("qt4.bmp"))
                && rgb.save(Path("qt24.bmp")));
    names << "qt1.bmp"
          << "qt8.bmp"
          << "qt4.bmp"
          << "qt24.bmp";

    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        Graphic graphic;
        // The host's reader must claim every one of these files, returning Read rather than Other.
        ASSERT_EQ(ReadWith<filterhost::BmpRead>(Path(name), graphic, filterhost::ReadBmp), filterhost::BmpRead::Read);
        const Facts expected = FactsOf(ByQt(Path(name)));
        // Keeps an empty decoding by Qt from matching an empty graphic.
        ASSERT_FALSE(expected.pixels.empty());
        EXPECT_EQ(FactsOf(graphic), expected);
    }
}

// PNG files of every colour type, bit depth and transparency read to the
// graphic Qt's decoding made of them. An interlaced picture with an alpha
// channel is left to Qt.
TEST_F(PictureFormats, ThePngReaderAgreesWithQt)
{
    // Pillow writes truecolour; palettes of 8, 4 and 2 bits; 1-bit; grey and grey with alpha;
    // RGBA; an 8-colour palette with one alpha value per entry; and truecolour whose colour key is
    // the pixel at (3, 2).
    ASSERT_TRUE(
        WriteWithPillow("rgb.save(d + 'rgb.png')\n"

                        "rgb.convert('P', palette=Image.ADAPTIVE, colors=200).save(d + 'p8.png')\n"
                        "rgb.convert('P', palette=Image.ADAPTIVE, colors=12).save(d + 'p4.png', bits=4)\n"
                        "rgb.convert('P', palette=Image.ADAPTIVE, colors=4).save(d + 'p2.png', bits=2)\n"
                        "rgb.convert('1').save(d + 'one.png')\n"
                        "rgb.convert('L').save(d + 'grey.png')\n"
                        "rgb.convert('LA').save(d + 'greyalpha.png')\n"
                        "rgba.save(d + 'rgba.png')\n"

                        "p = rgb.convert('P', palette=Image.ADAPTIVE, colors=8)\n"
                        "p.save(d + 'ptrns.png', transparency=bytes([0, 255, 100, 200, 127, 128, 10, 255]))\n"
                        "rgb.save(d + 'rgbkey.png', transparency=rgb.getpixel((3, 2)))\n"));
    // Pillow writes no interlaced PNG.
    ASSERT_TRUE(peer::Run(peer::kConvert, {Path("rgb.png"), "-interlace", "PNG", "PNG24:" + Path("interlaced.png")}));
    // The interlaced picture with an alpha channel, the one case the host reader gives back as
    // Other.
    ASSERT_TRUE(
        peer::Run(peer::kConvert, {Path("rgba.png"), "-interlace", "PNG", "PNG32:" + Path("rgbainterlaced.png")}));
    // An interlaced palette picture, which the host reader still reads itself.
    ASSERT_TRUE(peer::Run(peer::kConvert, {Path("rgb.png"), "-interlace", "PNG", "PNG8:" + Path("p8interlaced.png")}));
    // 16 bits per channel.
    ASSERT_TRUE(peer::Run(peer::kConvert, {Path("rgb.png"), "-depth", "16", Path("rgb16.png")}));
    // Greyscale at 2 and then 4 bits; the define forces colour type 0, greyscale without alpha.
    ASSERT_TRUE(peer::Run(peer::kConvert, {Path("grey.png"), "-depth", "2", "PNG8:" + Path("grey2.png")}));
    ASSERT_TRUE(
        peer::Run(peer::kConvert, {Path("grey.png"), "-depth", "4", "-define", "png:color-type=0", Path("grey4.png")}));
    // Each file with the result the host reader must give; only Read results are then compared
    // with Qt.
    const struct {
        const char *name;
        filterhost::PngRead result;
    } cases[] = {
        {"rgb.png", filterhost::PngRead::Read},          {"interlaced.png", filterhost::PngRead::Read},
        {"p8.png", filterhost::PngRead::Read},           {"p4.png", filterhost::PngRead::Read},
        {"p2.png", filterhost::PngRead::Read},           {"one.png", filterhost::PngRead::Read},
        {"grey.png", filterhost::PngRead::Read},         {"greyalpha.png", filterhost::PngRead::Read},
        {"rgba.png", filterhost::PngRead::Read},         {"ptrns.png", filterhost::PngRead::Read},
        {"rgbkey.png", filterhost::PngRead::Read},       {"rgb16.png", filterhost::PngRead::Read},
        {"grey2.png", filterhost::PngRead::Read},        {"grey4.png", filterhost::PngRead::Read},
        {"p8interlaced.png", filterhost::PngRead::Read}, {"rgbainterlaced.png", filterhost::PngRead::Other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Graphic graphic;
        // ReadWith adds a failure only on Refused, so the expected Other for the interlaced alpha
        // picture passes and is then skipped.
        ASSERT_EQ(ReadWith<filterhost::PngRead>(Path(c.name), graphic, filterhost::ReadPng), c.result);
        if (c.result != filterhost::PngRead::Read)
            continue;
        const Facts expected = FactsOf(ByQt(Path(c.name)));
        ASSERT_FALSE(expected.pixels.empty());
        EXPECT_EQ(FactsOf(graphic), expected);
    }
}

// Indexes 0 to 6 along diagonals: (3, 1) gives (3 + 2) % 7 = 5.
uint8_t Diagonal(int x, int y)
{
    return static_cast<uint8_t>((x + 2 * y) % 7);
}
// Truncated to 8 bits, so indexes wrap: (10, 5) gives 130 + 145 = 275, stored as 19.
uint8_t Wide(int x, int y)
{
    return static_cast<uint8_t>(x * 13 + y * 29);
}
// Each channel truncated to 8 bits: (16, 8) gives red 240, green 216, blue 133.
BitmapColor Colours(int x, int y)
{
    return BitmapColor(uint8_t(x * 15), uint8_t(y * 27), uint8_t(x * y + 5));
}
// A 1-bit mask, index 1 wherever (x + y) % 3 == 0, as at (0, 0), (2, 1) and (1, 2).
Bitmap Mask(int width, int height)
{
    return test::MakeIndexed(width, height, 1, {BitmapColor(0, 0, 0), BitmapColor(255, 255, 255)},
                             [](int x, int y) { return static_cast<uint8_t>((x + y) % 3 == 0); });
}

// The name is only shown by SCOPED_TRACE when a case fails.
struct GraphicCase {
    const char *name;
    Graphic graphic;
};

// Builds new graphics on every call; both writer tests go through the same list.
std::vector<GraphicCase> Graphics()
{
    std::vector<BitmapColor> wide;
    // 200 distinct entries; blue wraps as a byte, so entry 100 gets 300 - 256 = 44.
    for (int i = 0; i < 200; ++i)
        wide.push_back(BitmapColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)));
    const std::vector<BitmapColor> seven{BitmapColor(1, 2, 3),   BitmapColor(40, 50, 60), BitmapColor(70, 80, 90),
                                         BitmapColor(255, 0, 0), BitmapColor(0, 255, 0),  BitmapColor(0, 0, 255),
                                         BitmapColor(9, 9, 9)};
    // Covers 1-bit, 8-bit with few and many colours, a 3-entry palette with indexes 0 to 8,
    // 24-bit, and 24-bit and 8-bit bitmaps with the same mask.
    return {
        // 32 wide: Qt's BMP writer leaves the padding of 1-bit rows as its
        // buffer happens to hold it.
        {"1-bit", Graphic(test::MakeIndexed(32, 5, 1, {BitmapColor(200, 10, 10), BitmapColor(10, 10, 200)}, Diagonal))},
        {"8-bit, 7 colours", Graphic(test::MakeIndexed(9, 4, 8, seven, Diagonal))},
        {"8-bit, 200 colours", Graphic(test::MakeIndexed(11, 6, 8, wide, Wide))},
        {"indexes beyond the palette",
         Graphic(test::MakeIndexed(5, 5, 8, {seven.begin(), seven.begin() + 3},
                                   [](int x, int y) { return uint8_t((x + y) % 9); }))},
        {"24-bit", Graphic(test::MakeRgb(17, 9, Colours))},
        {"24-bit, transparent", Graphic(BitmapEx(test::MakeRgb(6, 4, Colours), Mask(6, 4)))},
        {"8-bit, transparent", Graphic(BitmapEx(test::MakeIndexed(6, 4, 8, seven, Diagonal), Mask(6, 4)))},
    };
}

// The BMP writer gives the bytes Qt's writer gave for the same picture (a
// 1-bit bitmap as Qt writes a 1-bit image); transparency is dropped as Qt
// dropped it.
TEST_F(PictureFormats, TheBmpWriterWritesQtsBytes)
{
    for (const GraphicCase &c : Graphics()) {
        SCOPED_TRACE(c.name);
        // The written file is read back only after commit has succeeded.
        mason::AtomicFile file(Path("out.bmp").toStdString());
        ASSERT_TRUE(file.open());
        std::string error;
        ASSERT_TRUE(filterhost::WriteBmp(c.graphic, file, error)) << error;
        ASSERT_TRUE(file.commit());
        // Qt's expected bytes come from the same graphic converted by the host's own
        // ImageFromGraphic.
        QImage image = filterhost::ImageFromGraphic(c.graphic);
        if (c.graphic.GetBitmapEx().GetBitmap().GetBitCount() == 1) {
            // Made pixel by pixel over zero bits: Qt writes the bits beyond
            // the width as they are in the image.
            QImage mono(image.size(), QImage::Format_Mono);
            // Keeps only the first two table entries, which are all a 1-bit row can address.
            mono.setColorTable(image.colorTable().mid(0, 2));
            // Zeroes every bit, including those past the width, before the pixels are copied in.
            mono.fill(0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    mono.setPixel(x, y, image.pixelIndex(x, y));
            image = mono;
        }
        // Qt writes each row's padding as it is in the image's memory, which
        // nobody set; the host writes zeros there.
        const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 7) / 8;
        for (int y = 0; y < image.height(); ++y)
            std::memset(image.scanLine(y) + rowBytes, 0, size_t(image.bytesPerLine() - rowBytes));
        QByteArray expected;
        QBuffer buffer(&expected);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        // Qt encodes to memory, so only the host's file is on disk.
        ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(image));
        const test::Bytes written = test::ReadFile(Path("out.bmp"));
        // Compared as hex strings so a mismatch shows the differing bytes in readable form.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(written.data()), static_cast<qsizetype>(written.size()))
                      .toHex()
                      .toStdString(),
                  expected.toHex().toStdString());
    }
}

// The PNG writer's files decode, in Qt and in Pillow, to the graphic's
// colours, with alpha 0 exactly where the mask is set.
TEST_F(PictureFormats, ThePngWriterKeepsPixelsAndTransparency)
{
    for (const GraphicCase &c : Graphics()) {
        SCOPED_TRACE(c.name);
        const QString path = Path("out.png");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        std::string error;
        // WritePng gets the QFile's descriptor; the file is closed before Qt and Pillow open it by
        // path.
        ASSERT_TRUE(filterhost::WritePng(c.graphic, file.handle(), error)) << error;
        file.close();
        // The expected RGBA bytes, row by row.
        const test::Rgb rgb = test::RgbOf(Graphic(c.graphic.GetBitmapEx().GetBitmap()));
        // Empty for graphics that are not transparent, which makes every expected alpha 255.
        const std::vector<uint8_t> mask = FactsOf(c.graphic).mask;
        QByteArray expected;
        // Each pixel's three colour bytes then its alpha: 0 where the mask byte is set, as at (0,
        // 0) in the transparent cases, 255 elsewhere.
        for (size_t i = 0; i < rgb.pixels.size() / 3; ++i) {
            expected.append(reinterpret_cast<const char *>(rgb.pixels.data() + 3 * i), 3);
            expected.append(static_cast<char>(!mask.empty() && mask[i] ? 0 : 255));
        }
        // Converted to RGBA8888 so each pixel's bytes are red, green, blue, alpha, whatever format
        // Qt decoded into.
        const QImage decoded = QImage(path).convertToFormat(QImage::Format_RGBA8888);
        // A width mismatch stops the case here, before rows are copied.
        ASSERT_EQ(decoded.width(), rgb.width);
        QByteArray byQt;
        // Copies width * 4 bytes of each row, leaving out any scanline padding.
        for (int y = 0; y < decoded.height(); ++y)
            byQt.append(reinterpret_cast<const char *>(decoded.constScanLine(y)), decoded.width() * 4);
        EXPECT_EQ(byQt, expected);
        // Pillow writes the decoded picture's raw RGBA bytes to standard output for comparison.
        const test::RunResult pillow
            = test::Run(peer::kPython,
                        {"-c",
                         "import sys\nfrom PIL import Image\n"
                         "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                         path});
        ASSERT_EQ(pillow.exitCode, 0) << pillow.err.toStdString();
        EXPECT_EQ(pillow.out, expected);
    }
}

// PNG files whose chunks lie are refused in one line before anything is
// decompressed: cut short, image data far beyond what the size can need,
// sides beyond the cap; text chunks are skipped, not decompressed.
TEST_F(PictureFormats, ThePngReaderRefusesWhatItCannotNeed)
{
    // good.png is a normal picture; png() builds signature, IHDR for 8-bit RGB without interlace,
    // optional extra chunks, one IDAT and IEND, each with its CRC. surplus.png is 8x8 with 262144
    // random bytes of data; huge.png has both sides 2^30; text.png carries 50 zTXt chunks of 1 MiB
    // of zeros each beside valid data of 8 rows of 1 filter byte plus 24 pixel bytes, 200 bytes.
    ASSERT_TRUE(
        WriteWithPillow("rgb.save(d + 'good.png')\n"
                        "import zlib, struct\n"
                        "def chunk(t, b): return struct.pack('>I', len(b)) + t + b + "
                        "struct.pack('>I', zlib.crc32(t + b))\n"
                        "sig = b'\\x89PNG\\r\\n\\x1a\\n'\n"
                        "def png(w, h, data, extra=b''):\n"
                        "    return sig + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + extra"
                        " + chunk(b'IDAT', zlib.compress(data)) + chunk(b'IEND', b'')\n"
                        "open(d + 'surplus.png', 'wb').write(png(8, 8, random.randbytes(1 << 18)))\n"
                        "open(d + 'huge.png', 'wb').write(png(1 << 30, 1 << 30, bytes(100)))\n"
                        "text = b''.join(chunk(b'zTXt', b'k\\0\\0' + zlib.compress(bytes(1 << 20))) "
                        "for _ in range(50))\n"
                        "open(d + 'text.png', 'wb').write(png(8, 8, bytes(8 * 25), text))\n"));
    // The first half of a valid file, so it ends mid-chunk.
    test::Bytes cut = test::ReadFile(Path("good.png"));
    cut.resize(cut.size() / 2);
    test::WriteFile(Path("cut.png"), cut);
    const struct {
        const char *name;
        const char *message; // empty: read
    } cases[] = {
        {"cut.png", "cut.png is cut short"},
        {"surplus.png", "far more than its 8x8 pixels can need"},
        {"huge.png", "picture too large"},
        {"text.png", ""},
    };
    // The reader is called directly rather than through ReadWith, which would report each expected
    // refusal as a failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ::open(QFile::encodeName(Path(c.name)).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        Graphic graphic;
        std::string error;
        const filterhost::PngRead result
            = filterhost::ReadPng(fd, static_cast<uint64_t>(st.st_size), Path(c.name).toStdString(), graphic, error);
        ::close(fd);
        // A non-empty message means the file must be refused with an error containing that text
        // and holding no line break.
        if (*c.message) {
            EXPECT_EQ(result, filterhost::PngRead::Refused);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        } else {
            // The text case must read, its 8-pixel width showing that the picture itself was
            // decoded.
            EXPECT_EQ(result, filterhost::PngRead::Read) << error;
            EXPECT_EQ(graphic.GetBitmapEx().GetSizePixel().Width(), 8);
        }
    }
}

// What the host leaves to the picture module reads as Qt's reader made it
// before: the BMP kinds filterhost does not read itself (16 bits, bit fields
// of other masks, alpha in 16 bits, OS/2 headers, run-length data stored
// top-down) through the house's BMP decoder straight into the bitmap, and GIF
// and JPEG through the house's picture reader.
TEST_F(PictureFormats, ThePictureModuleReadsTheRestAsQtDid)
{
    // Writes each value little-endian over its byte count: {0x1234, 2} gives 0x34 then 0x12.
    const auto le = [](std::initializer_list<std::pair<uint32_t, int>> fields) {
        QByteArray bytes;
        for (const auto &[value, size] : fields)
            for (int i = 0; i < size; ++i)
                bytes.append(char((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    // Four 4-byte table entries, shared by the 8-bit and run-length cases.
    const QByteArray four = le({{0x0000FF, 4}, {0x00FF00, 4}, {0xFF0000, 4}, {0x030201, 4}});
    struct BmpCase {
        const char *name;
        testsupport::BmpPlan plan;
    };
    // Each plan is one BMP kind the host reader returns as Other. Rows are padded to 4 bytes:
    // three 16-bit pixels fill 6 bytes, so each row of the 5-5-5 case ends with two zero bytes.
    const BmpCase bmps[] = {
        {"16-bit 5-5-5",
         {.width = 3,
          .height = 2,
          .bits = 16,
          .pixels = le({{0x7FFF, 2}, {0x1234, 2}, {0x0421, 2}, {0, 2}, {0x8421, 2}, {1, 2}, {2, 2}, {0, 2}})}},
        {"16-bit 5-6-5",
         {.width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F, 0},
          .masksAfterHeader = true,
          .pixels = le({{0x7FFF, 2}, {0x1234, 2}})}},
        {"16-bit with alpha",
         {.headerBytes = 108,
          .width = 2,
          .height = 1,
          .bits = 16,
          .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .pixels = le({{0x8FFF, 2}, {0x1234, 2}})}},
        {"32-bit of other masks",
         {.width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
          .masksAfterHeader = true,
          .pixels = le({{0x11223344, 4}, {0x55667788, 4}})}},
        {"8-bit OS/2 header",
         {.headerBytes = 64,
          .width = 3,
          .height = 2,
          .bits = 8,
          .colorsUsed = 4,
          .table = four,
          .pixels = le({{0x00020100, 4}, {0x00010103, 4}})}},
        {"1-bit OS/2 header, the darker colour first",
         {.headerBytes = 64,
          .width = 9,
          .height = 2,
          .bits = 1,
          .table = le({{0, 4}, {0xFFFFFF, 4}}),
          .pixels = le({{0x80A5, 4}, {0x005A, 4}})}},
        {"8-bit run-length, top-down",
         {.width = 3,
          .height = -2,
          .bits = 8,
          .compression = 1,
          .colorsUsed = 4,
          .table = four,
          .pixels = le({{0x0103, 2}, {0, 2}, {0x0202, 2}, {0x0301, 2}, {0x0100, 2}})}},
    };
    // The host's reader must decline each file with Other, and ReadBmpFrom with the Pictures scope
    // must then read the same bytes from memory to what Qt made of the file.
    for (const BmpCase &c : bmps) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = testsupport::bmpFile(c.plan);
        // Written to disk because ReadWith and ByQt both read by path.
        ASSERT_TRUE(testsupport::writeAll(Path("module.bmp"), bytes));
        Graphic graphic;
        std::string error;
        ASSERT_EQ(ReadWith<filterhost::BmpRead>(Path("module.bmp"), graphic, filterhost::ReadBmp),
                  filterhost::BmpRead::Other);
        ASSERT_EQ(filterhost::ReadBmpFrom(mason::MemorySource(testsupport::viewOf(bytes)), "module.bmp", graphic, error,
                                          mason::BmpScope::Pictures),
                  filterhost::BmpRead::Read)
            << error;
        const Facts expected = FactsOf(ByQt(Path("module.bmp")));
        ASSERT_FALSE(expected.pixels.empty());
        EXPECT_EQ(FactsOf(graphic), expected);
    }

    // 45 indexes, 0 to 3, one per pixel of a 9x5 picture: i = 4 gives (28 + 1) % 4 = 1.
    std::vector<uint8_t> indices(9 * 5);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>((i * 7 + i / 3) % 4);
    const std::vector<QRgb> colours{qRgb(200, 10, 20), qRgb(30, 220, 40), qRgb(50, 60, 230), qRgb(7, 8, 9)};
    // Red x * 11, green y * 27 and blue (x * y) % 256, each truncated to 8 bits by qRgb.
    QImage noise(23, 9, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 11, y * 27, (x * y) % 256));
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // A GIF filling its screen, one with transparent index 2 placed at left 1 on a larger screen,
    // and colour and grey JPEGs encoded by Qt.
    const Case others[] = {
        {"module.gif",
         testsupport::gifFile({.screenWidth = 9,
                               .screenHeight = 5,
                               .globalColours = colours,
                               .width = 9,
                               .height = 5,
                               .indices = indices})},
        {"transparent.gif",
         testsupport::gifFile({.screenWidth = 11,
                               .screenHeight = 6,
                               .globalColours = colours,
                               .transparent = 2,
                               .left = 1,
                               .width = 9,
                               .height = 5,
                               .indices = indices})},
        {"module.jpg", testsupport::encodedWithQt(noise, "jpeg")},
        {"grey.jpg", testsupport::encodedWithQt(noise.convertToFormat(QImage::Format_Grayscale8), "jpeg")},
    };
    for (const Case &c : others) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::writeAll(Path(c.name), c.bytes));
        // Decoded from memory; the file is written only so Qt can read it by path.
        const mason::Picture picture = mason::decodePicture(testsupport::viewOf(c.bytes), c.name, {});
        ASSERT_EQ(picture.fault, mason::PictureFault::None) << picture.error;
        const Facts expected = FactsOf(ByQt(Path(c.name)));
        ASSERT_FALSE(expected.pixels.empty());
        // GraphicFromPicture turns the decoded image and its alpha flag into the graphic compared
        // with Qt's.
        EXPECT_EQ(FactsOf(filterhost::GraphicFromPicture(picture.image, picture.hasAlpha)), expected);
    }
}

} // namespace
