// The host's own BMP reader and writer, without Qt (the big-endian builds run
// these too): every kind written reads back as it was, the header says what
// it must, and malformed files are refused in one line or left to the picture
// module, never read outside the file or the bitmap.

#include "common/atomicfile.h"
#include "common/bytesource.h"
#include "filters/host/bitmapaccess.h"
#include "filters/host/bmpfile.h"
#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using filterhost::BmpRead;
using test::Bytes;

bool SaveBmp(const Graphic &graphic, const std::string &path, std::string &error)
{
    mason::AtomicFile file(path);
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    return filterhost::WriteBmp(graphic, file, error) && file.commit();
}

BmpRead LoadBmp(const std::string &path, Graphic &graphic, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = "cannot open " + path;
        return BmpRead::Refused;
    }
    const BmpRead result = filterhost::ReadBmp(fd, static_cast<uint64_t>(st.st_size), path, graphic, error);
    ::close(fd);
    return result;
}

uint32_t Little(const Bytes &bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<size_t>(i));
    return value;
}

// Little-endian BMP pieces, built byte by byte.
struct BmpWriter {
    Bytes bytes;
    BmpWriter &U16(uint32_t v)
    {
        bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
        return *this;
    }
    BmpWriter &U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    BmpWriter &Raw(const Bytes &more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A BMP with a 40-byte header whose colour table holds `table` (or as many
// entries as `colorsUsed` says); `dataAt` 0 puts the pixels right after it.
Bytes Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::vector<uint32_t> &table,
          const Bytes &data, int64_t colorsUsed = -1, uint32_t dataAt = 0)
{
    if (colorsUsed < 0)
        colorsUsed = static_cast<int64_t>(table.size());
    const uint32_t at = dataAt ? dataAt : 54 + 4 * static_cast<uint32_t>(table.size());
    BmpWriter w;
    w.bytes = {'B', 'M'};
    w.U32(at + static_cast<uint32_t>(data.size())).U32(0).U32(at);
    w.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(1).U16(bits);
    w.U32(compression)
        .U32(static_cast<uint32_t>(data.size()))
        .U32(2835)
        .U32(2835)
        .U32(static_cast<uint32_t>(colorsUsed))
        .U32(0);
    for (uint32_t entry : table)
        w.U32(entry);
    return w.Raw(data).bytes;
}

class BmpFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    std::string Path(const std::string &name) const { return m_dir.FilePath(name); }

    test::TempDir m_dir;
};

uint8_t Diagonal(int x, int y)
{
    return static_cast<uint8_t>((x + 2 * y) % 7);
}
uint8_t Wide(int x, int y)
{
    return static_cast<uint8_t>(x * 13 + y * 29);
}
uint8_t Beyond(int x, int y)
{
    return static_cast<uint8_t>((x + y) % 9); // indexes 3 to 8 lie beyond a palette of 3
}
BitmapColor Colours(int x, int y)
{
    return BitmapColor(uint8_t(x * 15), uint8_t(y * 27), uint8_t(x * y + 5));
}

Bitmap Mask(int width, int height)
{
    return test::MakeIndexed(width, height, 1, {BitmapColor(0, 0, 0), BitmapColor(255, 255, 255)},
                             [](int x, int y) { return static_cast<uint8_t>((x + y) % 3 == 0); });
}

// Every kind the writer makes reads back with its pixels; the header names the
// bit count the writer chose and the sizes of what follows.
TEST_F(BmpFileTest, EveryKindWrittenReadsBack)
{
    std::vector<BitmapColor> wide;
    for (int i = 0; i < 200; ++i)
        wide.push_back(BitmapColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)));
    const std::vector<BitmapColor> two{BitmapColor(200, 10, 10), BitmapColor(10, 10, 200)};
    const std::vector<BitmapColor> seven{BitmapColor(1, 2, 3),   BitmapColor(40, 50, 60), BitmapColor(70, 80, 90),
                                         BitmapColor(255, 0, 0), BitmapColor(0, 255, 0),  BitmapColor(0, 0, 255),
                                         BitmapColor(9, 9, 9)};
    const std::vector<BitmapColor> three(seven.begin(), seven.begin() + 3);
    struct Case {
        const char *name;
        Graphic graphic;
        uint32_t fileBits; // the bit count in the written header
        uint32_t entries;  // colour table entries written
        uint16_t readBits; // the bit count of the bitmap read back
    };
    const Case cases[] = {
        {"1-bit, odd width", Graphic(test::MakeIndexed(13, 5, 1, two, Diagonal)), 1, 2, 1},
        {"8-bit, 7 colours", Graphic(test::MakeIndexed(9, 4, 8, seven, Diagonal)), 4, 7, 8},
        {"8-bit, 200 colours, 250 used", Graphic(test::MakeIndexed(11, 6, 8, wide, Wide)), 8, 250, 8},
        {"indexes beyond the palette", Graphic(test::MakeIndexed(5, 5, 8, three, Beyond)), 4, 9, 8},
        {"24-bit, odd width", Graphic(test::MakeRgb(17, 9, Colours)), 24, 0, 24},
        {"24-bit, transparent", Graphic(BitmapEx(test::MakeRgb(6, 4, Colours), Mask(6, 4))), 24, 0, 24},
        {"8-bit, transparent", Graphic(BitmapEx(test::MakeIndexed(6, 4, 8, seven, Diagonal), Mask(6, 4))), 24, 0, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("out.bmp");
        std::string error;
        ASSERT_TRUE(SaveBmp(c.graphic, path, error)) << error;
        const Bytes file = test::ReadFile(path);
        const Size size = c.graphic.GetBitmapEx().GetSizePixel();
        const uint32_t rowBytes = (static_cast<uint32_t>(size.Width()) * c.fileBits + 31) / 32 * 4;
        const uint32_t dataAt = 54 + 4 * c.entries;
        ASSERT_EQ(file.size(), dataAt + rowBytes * static_cast<uint32_t>(size.Height()));
        EXPECT_EQ(Little(file, 2, 4), file.size());
        EXPECT_EQ(Little(file, 10, 4), dataAt);
        EXPECT_EQ(Little(file, 14, 4), 40u);
        EXPECT_EQ(Little(file, 18, 4), static_cast<uint32_t>(size.Width()));
        EXPECT_EQ(Little(file, 22, 4), static_cast<uint32_t>(size.Height()));
        EXPECT_EQ(Little(file, 28, 2), c.fileBits);
        EXPECT_EQ(Little(file, 30, 4), 0u); // no compression
        EXPECT_EQ(Little(file, 46, 4), c.entries);

        Graphic back;
        ASSERT_EQ(LoadBmp(path, back, error), BmpRead::Read) << error;
        EXPECT_FALSE(back.IsTransparent()); // BMP keeps no transparency
        EXPECT_EQ(back.GetBitmapEx().GetBitmap().GetBitCount(), c.readBits);
        EXPECT_TRUE(test::RgbOf(back) == test::RgbOf(Graphic(c.graphic.GetBitmapEx().GetBitmap())));
    }
}

// The rows of a hand-made file land where they belong: bottom-up and top-down
// rows, 4-bit nibbles, 32-bit pixels with and without an alpha channel, and
// 8- and 4-bit run-length data with runs, literals, deltas and runs past the
// row's end (cut there).
TEST_F(BmpFileTest, HandMadeFilesReadAsTheirBytesSay)
{
    const std::vector<uint32_t> grey{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    // A V4 header of 108 bytes with BI_BITFIELDS and an alpha mask.
    BmpWriter v4;
    v4.bytes = {'B', 'M'};
    v4.U32(122 + 16).U32(0).U32(122).U32(108).U32(2).U32(2).U16(1).U16(32).U32(3).U32(16).U32(0).U32(0).U32(0).U32(0);
    v4.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).U32(0xFF000000).U32(0x73524742);
    v4.Raw(Bytes(48, 0));
    v4.Raw({1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 127, 10, 11, 12, 128}); // bottom row first

    struct Case {
        const char *name;
        Bytes file;
        uint16_t bits;
        std::vector<uint8_t> rgb;  // top row first
        std::vector<uint8_t> mask; // empty: no mask
    };
    const Case cases[] = {
        {"8-bit bottom-up",
         Bmp(3, 2, 8, 0, grey, {1, 2, 3, 0, 0, 1, 2, 0}),
         8,
         {0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF},
         {}},
        {"8-bit top-down",
         Bmp(3, -2, 8, 0, grey, {1, 2, 3, 0, 0, 1, 2, 0}),
         8,
         {0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA},
         {}},
        {"4-bit nibbles",
         Bmp(3, 1, 4, 0, grey, {0x31, 0x20, 0, 0}),
         8,
         {0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA},
         {}},
        {"1-bit bits",
         Bmp(3, 1, 1, 0, {0x0000FF, 0x00FF00}, {0xA0, 0, 0, 0}),
         1,
         {0, 255, 0, 0, 0, 255, 0, 255, 0},
         {}},
        {"24-bit", Bmp(1, 2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 24, {6, 5, 4, 3, 2, 1}, {}},
        {"32-bit without alpha", Bmp(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 24, {3, 2, 1, 6, 5, 4}, {}},
        {"32-bit with alpha", v4.bytes, 24, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}, {1, 0, 0, 1}},
        {"run-length 8",
         Bmp(4, 2, 8, 1, grey,
             {3, 1,          // three of 1
              0, 0,          // end of line
              0, 3, 2, 3, 1, // literal 2 3 1, padded
              0,             //
              9, 2,          // a run past the row's end: cut
              0, 1}),        // end of picture
         8,
         {0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA,
          0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0,    0,    0},
         {}},
        {"run-length 4 with a delta",
         Bmp(4, 2, 4, 2, grey,
             {0, 2, 1, 1, // move one right and one up
              3, 0x23,    // 2 3 2 from x 1 of the top row
              0, 1}),
         8,
         {0, 0, 0, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(Path("in.bmp"), c.file);
        Graphic graphic;
        std::string error;
        ASSERT_EQ(LoadBmp(Path("in.bmp"), graphic, error), BmpRead::Read) << error;
        EXPECT_EQ(graphic.GetBitmapEx().GetBitmap().GetBitCount(), c.bits);
        EXPECT_EQ(test::RgbOf(Graphic(graphic.GetBitmapEx().GetBitmap())).pixels, c.rgb);
        ASSERT_EQ(graphic.IsTransparent(), !c.mask.empty());
        if (!c.mask.empty()) {
            const Bitmap mask = graphic.GetBitmapEx().GetMask();
            auto access = filterhost::ReadAccess(mask);
            ASSERT_TRUE(access);
            std::vector<uint8_t> got;
            for (int64_t y = 0; y < access->Height(); ++y)
                for (int64_t x = 0; x < access->Width(); ++x)
                    got.push_back(static_cast<uint8_t>(access->GetPixel(y, x).GetIndex()));
            EXPECT_EQ(got, c.mask);
        }
    }
}

// Malformed files: refused in one line naming the fault, or handed on to the
// picture module when the kind is not read here.
TEST_F(BmpFileTest, MalformedFilesAreRefusedOrLeftToThePictureModule)
{
    const Bytes pixels24(4 * 4 * 3, 7);
    Bytes truncated = Bmp(4, 4, 24, 0, {}, pixels24);
    truncated.resize(truncated.size() - 20);
    Bytes headerCut = Bmp(4, 4, 24, 0, {}, pixels24);
    headerCut.resize(30);
    BmpWriter core; // a 12-byte core header cut inside
    core.bytes = {'B', 'M'};
    core.U32(40).U32(0).U32(26).U32(12).U16(4);
    Bytes tableCut = Bmp(4, 4, 8, 0, std::vector<uint32_t>(256, 0x123456), Bytes(16, 1), 0);
    tableCut.resize(54 + 100);
    struct Case {
        const char *name;
        Bytes file;
        BmpRead result;
        const char *message; // a part of the one line
    };
    const Case cases[] = {
        {"pixels cut short", truncated, BmpRead::Refused, "is cut short"},
        {"header cut short", headerCut, BmpRead::Refused, "is cut short"},
        {"core header cut short", core.bytes, BmpRead::Refused, "is cut short"},
        {"colour table cut short", tableCut, BmpRead::Refused, "is cut short"},
        {"only the signature", {'B', 'M'}, BmpRead::Refused, "is cut short"},
        {"huge sides", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, pixels24), BmpRead::Refused, "picture too large"},
        {"huge 1-bit picture", Bmp(0x7FFFFFFF, 0x40000000, 1, 0, {0, 0xFFFFFF}, Bytes(64, 0)), BmpRead::Refused,
         "picture too large"},
        {"pixels inside the headers", Bmp(4, 4, 24, 0, {}, pixels24, 0, 20), BmpRead::Refused, "inside the headers"},
        {"pixels beyond the end", Bmp(4, 4, 24, 0, {}, pixels24, 0, 100000), BmpRead::Refused, "is cut short"},
        {"colour table of 300", Bmp(2, 2, 8, 0, {}, Bytes(8, 0), 300), BmpRead::Refused, "300 entries"},
        {"run-length data without its end", Bmp(4, 4, 8, 1, {0, 0xFFFFFF}, {2, 1, 0, 0, 2, 1}), BmpRead::Refused,
         "is cut short"},
        {"run-length literal cut short", Bmp(4, 4, 8, 1, {0, 0xFFFFFF}, {0, 4, 1, 1}), BmpRead::Refused,
         "is cut short"},
        {"16 bits a pixel", Bmp(2, 2, 16, 0, {}, Bytes(8, 0)), BmpRead::Other, ""},
        {"embedded PNG", Bmp(2, 2, 0, 5, {}, Bytes(8, 0)), BmpRead::Other, ""},
        {"other channel masks", Bmp(2, 2, 32, 3, {0xFF, 0xFF00, 0xFF0000}, Bytes(16, 0)), BmpRead::Other, ""},
        {"run-length top-down", Bmp(4, -4, 8, 1, {0, 0xFFFFFF}, {0, 1}), BmpRead::Other, ""},
        {"no width", Bmp(0, 4, 24, 0, {}, pixels24), BmpRead::Other, ""},
        {"two planes",
         [] {
             Bytes file = Bmp(2, 2, 24, 0, {}, Bytes(16, 0));
             file[26] = 2;
             return file;
         }(),
         BmpRead::Other, ""},
        {"no BMP", {'P', '6', '\n'}, BmpRead::Other, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(Path("bad.bmp"), c.file);
        Graphic graphic;
        std::string error;
        EXPECT_EQ(LoadBmp(Path("bad.bmp"), graphic, error), c.result);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(graphic.IsNone());
    }
}

// The pixels and the transparency mask share the host's cap: a 32-bit picture
// with alpha whose pixels alone would fit is refused when the mask would not.
TEST_F(BmpFileTest, ThePixelsAndTheMaskShareTheCap)
{
    BmpWriter v4;
    v4.bytes = {'B', 'M'};
    v4.U32(122 + 64 * 64 * 4).U32(0).U32(122).U32(108).U32(64).U32(64).U16(1).U16(32).U32(3).U32(64 * 64 * 4);
    v4.U32(0).U32(0).U32(0).U32(0);
    v4.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).U32(0xFF000000).U32(0x73524742);
    v4.Raw(Bytes(48, 0)).Raw(Bytes(64 * 64 * 4, 0x80));
    test::WriteFile(Path("alpha.bmp"), v4.bytes);
    const uint64_t cap = qxhost::GetBitmapByteCap();
    struct Case {
        uint64_t cap;
        BmpRead result;
    };
    for (const Case &c : {Case{64 * 64 * 4, BmpRead::Read}, Case{64 * 64 * 4 - 1, BmpRead::Refused}}) {
        qxhost::SetBitmapByteCap(c.cap);
        Graphic graphic;
        std::string error;
        EXPECT_EQ(LoadBmp(Path("alpha.bmp"), graphic, error), c.result) << c.cap << ": " << error;
        EXPECT_EQ(graphic.IsTransparent(), c.result == BmpRead::Read);
    }
    qxhost::SetBitmapByteCap(cap);
}

// The kinds filterhost leaves to its picture module go through the same
// decoder, alike on every machine, big-endian ones included: 16-bit pixels of
// five bits a channel (widened as Qt's reader widened them, eight times the
// five bits), bit fields of other masks, alpha from a 16-bit mask, and
// run-length data stored top-down.
TEST_F(BmpFileTest, ThePictureModulesKindsReadAlikeOnEveryMachine)
{
    const std::vector<uint32_t> grey{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    BmpWriter v4; // 4-4-4-4 bit fields with alpha in a V4 header
    v4.bytes = {'B', 'M'};
    v4.U32(122 + 4).U32(0).U32(122).U32(108).U32(2).U32(1).U16(1).U16(16).U32(3).U32(4).U32(0).U32(0).U32(0).U32(0);
    v4.U32(0x0F00).U32(0x00F0).U32(0x000F).U32(0xF000).U32(0x73524742);
    v4.Raw(Bytes(48, 0));
    v4.Raw({0xFF, 0x8F, 0x34, 0x12});
    struct Case {
        const char *name;
        Bytes file;
        uint16_t bits;
        std::vector<uint8_t> rgb;  // top row first
        std::vector<uint8_t> mask; // empty: no mask
    };
    const Case cases[] = {
        {"16-bit 5-5-5", Bmp(2, 1, 16, 0, {}, {0xFF, 0x7F, 0x34, 0x12}), 24, {248, 248, 248, 32, 136, 160}, {}},
        {"16-bit 5-6-5",
         Bmp(2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {0xFF, 0x7F, 0x34, 0x12}),
         24,
         {120, 252, 248, 16, 68, 160},
         {}},
        {"16-bit with alpha", v4.bytes, 24, {240, 240, 240, 32, 48, 64}, {0, 1}},
        {"32-bit of other masks", Bmp(1, 1, 32, 3, {0x0000FF, 0x00FF00, 0xFF0000}, {1, 2, 3, 4}), 24, {1, 2, 3}, {}},
        {"run-length stored top-down",
         Bmp(3, -2, 8, 1, grey, {3, 1, 0, 0, 2, 2, 1, 3, 0, 1}),
         8,
         {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(Path("module.bmp"), c.file);
        Graphic graphic;
        std::string error;
        ASSERT_EQ(LoadBmp(Path("module.bmp"), graphic, error), BmpRead::Other) << error;
        ASSERT_EQ(filterhost::ReadBmpFrom(mason::MemorySource(c.file), "module.bmp", graphic, error,
                                          mason::BmpScope::Pictures),
                  BmpRead::Read)
            << error;
        EXPECT_EQ(graphic.GetBitmapEx().GetBitmap().GetBitCount(), c.bits);
        EXPECT_EQ(test::RgbOf(Graphic(graphic.GetBitmapEx().GetBitmap())).pixels, c.rgb);
        ASSERT_EQ(graphic.IsTransparent(), !c.mask.empty());
        if (!c.mask.empty()) {
            const Bitmap mask = graphic.GetBitmapEx().GetMask();
            auto access = filterhost::ReadAccess(mask);
            ASSERT_TRUE(access);
            std::vector<uint8_t> got;
            for (int64_t x = 0; x < access->Width(); ++x)
                got.push_back(static_cast<uint8_t>(access->GetPixel(0, x).GetIndex()));
            EXPECT_EQ(got, c.mask);
        }
    }
}

} // namespace
