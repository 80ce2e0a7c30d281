// raswrite through its export: exact bytes, the progress convention, failures,
// and round trips through rasread.

#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using test::Bytes;
using test::ByteWriter;

// Reads the big-endian 32-bit field at a byte offset. Header fields lie at 0 (magic), 4 (width), 8
// (height), 12 (depth), 16 (data length), 20 (type), 24 (map type) and 28 (map length), and the
// header is 32 bytes long.
uint32_t U32At(const Bytes &bytes, size_t offset)
{
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 | uint32_t{bytes[offset + 2]} << 8
        | bytes[offset + 3];
}

// Builds an indexed picture with a full palette of 2^bits entries, where entry i is (i, 255 − i, i
// XOR 0x55), so each plane of the written map can be told apart. The index callback is a plain
// function pointer, so the lambdas passed in cannot capture anything.
Graphic GreyBitmap(int width, int height, uint16_t bits, uint8_t (*index)(int, int))
{
    std::vector<BitmapColor> palette;
    for (int i = 0; i < (1 << bits); ++i)
        palette.emplace_back(uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55));
    return Graphic(test::MakeIndexed(width, height, bits, palette, index));
}

TEST(RasWriteTest, TheEightPixelOneBitPictureGivesFortyOneBytes)
{
    test::Plugin raswrite("raswrite");
    const Graphic graphic(
        test::MakeIndexed(8, 1, 1, {{0, 0, 0}, {255, 255, 255}}, [](int, int) { return uint8_t{0}; }));
    Bytes out;
    ASSERT_TRUE(raswrite.Export(graphic, out));
    // The 2-entry map is written as planes, red {0,255}, green {0,255} and blue {0,255}. The row
    // is one byte plus one pad byte, both zero, and these become the run 0x80 0x01 0x00 (a count
    // of 1 means two bytes). That gives 32 + 6 + 3 = 41 bytes.
    const Bytes expected = ByteWriter{}
                               .U32(0x59A66A95)
                               .U32(8)
                               .U32(1)
                               .U32(1)
                               .U32(3) // the length of the encoded data that follows the map
                               .U32(2)
                               .U32(1)
                               .U32(6)
                               .Raw({0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF})
                               .Raw({0x80, 0x01, 0x00})
                               .bytes;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.size(), 41u);
}

struct EncodeCase {
    const char *name;
    Graphic graphic;
    Bytes data; // expected image data after the header and map
};

TEST(RasWriteTest, RunsAreCutAt256AndSingle0x80BytesAreEscaped)
{
    test::Plugin raswrite("raswrite");
    // A run of 300 is split into 256 (count 0xFF) and 44 (count 0x2B). A lone 0x80 data byte is
    // written as 0x80 0x00. Width 3 at depth 8 and 24-bit width 1 each gain a pad byte. Width 10
    // at one bit sets the top two bits of the second byte, 0xC0.
    const EncodeCase cases[] = {
        {"300 pixels of one index",
         GreyBitmap(300, 1, 8, [](int, int) { return uint8_t{0x42}; }),
         {0x80, 0xFF, 0x42, 0x80, 0x2B, 0x42}},
        {"0x80 between two other indexes",
         GreyBitmap(3, 1, 8, [](int x, int) { return uint8_t(x == 1 ? 0x80 : x + 1); }),
         {0x01, 0x80, 0x00, 0x03, 0x00}},
        {"a run of two joins the pad byte",
         GreyBitmap(1, 1, 8, [](int, int) { return uint8_t{0}; }),
         {0x80, 0x01, 0x00}},
        {"1 bit, width 10: high bits, zeros below",
         GreyBitmap(10, 1, 1, [](int x, int) { return uint8_t(x >= 8); }),
         {0x00, 0xC0}},
        {"1 bit, width 9, runs across rows",
         GreyBitmap(9, 2, 1, [](int, int) { return uint8_t{1}; }),
         {0xFF, 0x80, 0x00, 0xFF, 0x80, 0x00}},
        {"24 bits, blue green red and a pad",
         Graphic(test::MakeRgb(1, 1, [](int, int) { return BitmapColor(1, 2, 3); })),
         {0x03, 0x02, 0x01, 0x00}},
    };
    for (const EncodeCase &c : cases) {
        Bytes out;
        ASSERT_TRUE(raswrite.Export(c.graphic, out)) << c.name;
        // The data starts after the 32-byte header and the map, whose length is read from offset
        // 28.
        const uint32_t mapLength = U32At(out, 28);
        ASSERT_GE(out.size(), 32u + mapLength) << c.name;
        const Bytes data(out.begin() + 32 + mapLength, out.end());
        EXPECT_EQ(data, c.data) << c.name;
        // The length field at offset 16 must equal the encoded data size, and the type at 20 must
        // be 2 (run-length) for every picture.
        EXPECT_EQ(U32At(out, 16), data.size()) << c.name;
        EXPECT_EQ(U32At(out, 20), 2u) << c.name;
    }
}

TEST(RasWriteTest, FourBitPicturesAreWrittenAtDepthEightWithTheirPalette)
{
    test::Plugin raswrite("raswrite");
    const Graphic graphic = GreyBitmap(5, 2, 4, [](int x, int y) { return uint8_t(x + y * 5); });
    Bytes out;
    ASSERT_TRUE(raswrite.Export(graphic, out));
    // There is no depth 4 in the output: a 4-bit picture is written at depth 8 with map type 1 and
    // a 48-byte map, which is 16 entries of three bytes.
    EXPECT_EQ(U32At(out, 12), 8u);
    EXPECT_EQ(U32At(out, 24), 1u);
    EXPECT_EQ(U32At(out, 28), 48u);
    EXPECT_EQ(out[32 + 7], 7);            // red of entry 7
    // The green plane starts 16 bytes after the red plane, so entry 7's green byte lies at 32 + 16
    // + 7.
    EXPECT_EQ(out[32 + 16 + 7], 255 - 7); // green of entry 7
    test::Plugin rasread("rasread");
    Graphic back;
    ASSERT_TRUE(rasread.Import(out, back));
    EXPECT_EQ(test::RgbOf(back), test::RgbOf(graphic));
}

TEST(RasWriteTest, TransparencyIsDropped)
{
    test::Plugin raswrite("raswrite");
    const Bitmap picture = test::MakeRgb(3, 2, [](int x, int y) { return BitmapColor(uint8_t(x), uint8_t(y), 9); });
    const Bitmap mask
        = test::MakeIndexed(3, 2, 1, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return uint8_t(x & 1); });
    Bytes plain, transparent;
    ASSERT_TRUE(raswrite.Export(Graphic(picture), plain));
    ASSERT_TRUE(raswrite.Export(Graphic(BitmapEx(picture, mask)), transparent));
    // The mask is ignored, so the output matches the same picture written without one, byte for
    // byte.
    EXPECT_EQ(plain, transparent);
}

// Records every percentage the writer reports and gives back a fixed answer, so one callback can
// test each answer in turn.
struct CallbackLog {
    uint8_t answer = 0;
    std::vector<uint16_t> percents;
    static uint8_t Report(void *data, uint16_t percent)
    {
        auto *log = static_cast<CallbackLog *>(data);
        log->percents.push_back(percent);
        return log->answer;
    }
};

TEST(RasWriteTest, OnlyAnAnswerOfOneCancelsAndTheFileIsStillComplete)
{
    test::Plugin raswrite("raswrite");
    const Graphic graphic = GreyBitmap(7, 3, 8, [](int x, int y) { return uint8_t(x * y); });
    Bytes reference;
    ASSERT_TRUE(raswrite.Export(graphic, reference));
    // Answers 0, 2 and 255 must all be treated as "go on". Only 1 marks the stream as aborted, and
    // even then the writer finishes the whole file and returns true.
    for (uint8_t answer : {0, 2, 255, 1}) {
        CallbackLog log{answer, {}};
        QxMemoryStream stream;
        Bytes out;
        EXPECT_TRUE(raswrite.Export(graphic, out, &CallbackLog::Report, &log, &stream)) << int(answer);
        EXPECT_EQ(out, reference) << int(answer);
        // One report comes per row of the 3-row picture, at row × 100 / 3 rounded down: 0, 33 and
        // 66.
        EXPECT_EQ(log.percents, (std::vector<uint16_t>{0, 33, 66})) << int(answer);
        EXPECT_EQ(stream.GetError(), answer == 1 ? QXERRCODE_IO_ABORT : QXERRCODE_NONE) << int(answer);
    }
}

TEST(RasWriteTest, ByteOrderIsRestoredAndFailuresWriteNothing)
{
    test::Plugin raswrite("raswrite");
    {
        QxMemoryStream stream;
        Bytes out;
        EXPECT_TRUE(
            raswrite.Export(GreyBitmap(2, 2, 8, [](int, int) { return uint8_t{1}; }), out, nullptr, nullptr, &stream));
        // The writer switches to big-endian for the file's fields, then restores the stream's
        // default little-endian order.
        EXPECT_EQ(stream.GetNumberFormatInt(), QX_NUMBERFORMAT_INT_LITTLEENDIAN);
    }
    {
        QxMemoryStream stream;
        // The odd value 0x1234 shows that a failed export leaves the stream's number format
        // untouched.
        stream.SetNumberFormatInt(0x1234);
        Bytes out;
        EXPECT_FALSE(raswrite.Export(Graphic(), out, nullptr, nullptr, &stream));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(stream.GetNumberFormatInt(), 0x1234);
    }
    {
        Bitmap noPalette(Size(2, 2), 8);
        BitmapWriteAccess *access = noPalette.AcquireWriteAccess();
        ASSERT_NE(access, nullptr);
        // An 8-bit bitmap with its palette emptied cannot be written, and the failed export writes
        // no bytes.
        access->SetPaletteEntryCount(0);
        noPalette.ReleaseAccess(access);
        Bytes out;
        EXPECT_FALSE(raswrite.Export(Graphic(noPalette), out));
        EXPECT_TRUE(out.empty());
    }
}

TEST(RasWriteTest, WritesAtTheStreamsPositionAndPatchesItsOwnLengthField)
{
    test::Plugin raswrite("raswrite");
    QxMemoryStream stream;
    // A text prefix moves the stream to offset 6 before the export begins.
    stream << "prefix";
    Bytes out;
    ASSERT_TRUE(
        raswrite.Export(GreyBitmap(4, 4, 8, [](int x, int) { return uint8_t(x); }), out, nullptr, nullptr, &stream));
    ASSERT_GT(out.size(), 6u + 32u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{'p', 'r', 'e', 'f', 'i', 'x'}));
    const Bytes file(out.begin() + 6, out.end());
    EXPECT_EQ(U32At(file, 0), 0x59A66A95u);
    // The length field counts only the encoded data, so it equals the file size less the 32-byte
    // header and the 768-byte map of a 256-entry palette.
    EXPECT_EQ(U32At(file, 16), file.size() - 32 - 768);
}

// Pictures with noise, long runs and many 0x80 bytes.
uint8_t g_seedRow[4096];

TEST(RasRoundTripTest, WriterThenReaderGivesTheSamePixels)
{
    test::Plugin raswrite("raswrite");
    test::Plugin rasread("rasread");
    // A fixed seed makes the pictures the same on every run, so any failure can be repeated.
    std::mt19937 random(7);
    for (uint8_t &v : g_seedRow)
        v = (random() % 3 == 0) ? 0x80 : uint8_t(random());
    for (uint16_t bits : {1, 4, 8, 24}) {
        for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 33, 301}) {
            for (int height : {1, 3}) {
                Graphic graphic;
                if (bits == 24) {
                    graphic = Graphic(test::MakeRgb(width, height, [](int x, int y) {
                        // Columns past 20 give long runs of 0x80 bytes, which only the 33- and
                        // 301-pixel widths reach.
                        if (x > 20)
                            return BitmapColor(0x80, 0x80, 0x80); // a long run
                        return BitmapColor(g_seedRow[(x * 3 + y * 7) % 4096], g_seedRow[(x * 5 + y) % 4096],
                                           g_seedRow[(x + y * 11) % 4096]);
                    }));
                } else {
                    graphic = GreyBitmap(width, height, bits, [](int x, int y) {
                        return x > 20 ? uint8_t{0x80} : g_seedRow[(x * 13 + y * 3) % 4096];
                    });
                }
                Bytes file;
                ASSERT_TRUE(raswrite.Export(graphic, file)) << bits << " " << width << "x" << height;
                Graphic back;
                ASSERT_TRUE(rasread.Import(file, back)) << bits << " " << width << "x" << height;
                // Pixels are compared as red/green/blue, so a 4-bit picture written at depth 8
                // still compares equal to its source.
                EXPECT_EQ(test::RgbOf(back), test::RgbOf(graphic)) << bits << " " << width << "x" << height;
                EXPECT_EQ(U32At(file, 16), file.size() - 32 - U32At(file, 28));
            }
        }
    }
}

} // namespace
