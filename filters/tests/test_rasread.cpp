// rasread through its export: hand-made files decode to known pixels, and
// every kind of bad file gives false without touching the caller's graphic.

#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace {

using test::Bytes;
using test::ByteWriter;
using test::RasHeader;

// One decoding case: the file bytes, the expected size and bitmap depth, and the expected pixels
// in row order with three bytes each. Depth 32 files are expected as 24-bit bitmaps.
struct DecodeCase {
    const char *name;
    Bytes file;
    int64_t width, height;
    uint16_t bitCount;
    std::vector<uint8_t> rgb; // expected pixels, red/green/blue
};

// The first argument is taken by value, so the copy is extended and returned, and the caller's
// bytes are left unchanged.
Bytes Cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Grey pixels as red/green/blue.
std::vector<uint8_t> Grey(std::initializer_list<uint8_t> levels)
{
    std::vector<uint8_t> rgb;
    for (uint8_t level : levels)
        rgb.insert(rgb.end(), {level, level, level});
    return rgb;
}

// Builds a 768-byte colour map as three planes of 256 bytes: red is i, green is 255 − i and blue
// is i / 2. Index 255 therefore reads as (255, 0, 127).
Bytes Palette256()
{
    Bytes planes(768);
    for (int i = 0; i < 256; ++i) {
        planes[i] = uint8_t(i);
        planes[256 + i] = uint8_t(255 - i);
        planes[512 + i] = uint8_t(i / 2);
    }
    return planes;
}

std::vector<DecodeCase> DecodeCases()
{
    // Without a map, a depth-8 index v reads as grey 255 − v, so 10 gives 245 and 100 gives 155. A
    // map of type 1 is stored as red, green and blue planes: the six bytes 10,20,11,21,12,22 give
    // entry 0 = (10,11,12) and entry 1 = (20,21,22). Rows are padded to an even byte count. A
    // run-length pair 0x80 n v stands for n + 1 bytes of v, and a run may carry over into the next
    // row or its pad byte.
    return {
        {"one pixel, depth 1, no map: index 1 is black",
         Cat(RasHeader(1, 1, 1, 1, 0, 0), {0x80, 0x00}),
         1,
         1,
         1,
         {0, 0, 0}},
        {"depth 8 with a 256-entry map",
         Cat(Cat(RasHeader(2, 1, 8, 1, 1, 768), Palette256()), {0, 255}),
         2,
         1,
         8,
         {0, 255, 0, 255, 0, 127}},
        {"map type 0 with length 6: the bytes are image data",
         Cat(RasHeader(2, 1, 8, 1, 0, 6), {10, 20, 1, 2, 3, 4}),
         2,
         1,
         8,
         {245, 245, 245, 235, 235, 235}},
        {"depth 24, map type 5 of 9 bytes skipped",
         Cat(RasHeader(1, 1, 24, 1, 5, 9), {9, 9, 9, 9, 9, 9, 9, 9, 9, 3, 2, 1, 0}),
         1,
         1,
         24,
         {1, 2, 3}},
        {"depth 32, type 3: pad byte then red, green, blue",
         Cat(RasHeader(2, 1, 32, 3, 0, 0), {99, 1, 2, 3, 99, 4, 5, 6}),
         2,
         1,
         24,
         {1, 2, 3, 4, 5, 6}},
        {"depth 32, type 1: pad byte then blue, green, red",
         Cat(RasHeader(1, 2, 32, 1, 0, 0), {99, 1, 2, 3, 99, 4, 5, 6}),
         1,
         2,
         24,
         {3, 2, 1, 6, 5, 4}},
        {"depth 24, odd width: one pad byte per row",
         Cat(RasHeader(1, 2, 24, 0, 0, 0), {1, 2, 3, 0, 4, 5, 6, 0}),
         1,
         2,
         24,
         {3, 2, 1, 6, 5, 4}},
        {"type 3 at depth 8 reads like type 1",
         Cat(RasHeader(2, 1, 8, 3, 1, 6), {10, 20, 11, 21, 12, 22, 1, 0}),
         2,
         1,
         8,
         {20, 21, 22, 10, 11, 12}},
        {"run-length 0x80 0x00 is one byte 0x80",
         Cat(RasHeader(1, 1, 8, 2, 0, 0), {0x80, 0x00, 0x00}),
         1,
         1,
         8,
         {127, 127, 127}},
        {"run-length 0x80 0x03 0x07 is four bytes 7",
         Cat(RasHeader(4, 1, 8, 2, 0, 0), {0x80, 0x03, 0x07}),
         4,
         1,
         8,
         {248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248, 248}},
        {"a run goes on across the row end", Cat(RasHeader(3, 2, 8, 2, 0, 0), {0x80, 0x05, 0x05, 0x09, 0x00}), 3, 2, 8,
         Grey({250, 250, 250, 250, 250, 246})},
        {"width 9 at depth 1: two bytes per row, no pad", Cat(RasHeader(9, 2, 1, 1, 0, 0), {0xFF, 0x80, 0x00, 0x7F}), 9,
         2, 1, Grey({0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255})},
        {"width 17 at depth 1: three bytes and a pad byte", Cat(RasHeader(17, 1, 1, 1, 0, 0), {0, 0, 0x80, 0xFF}), 17,
         1, 1,
         [] {
             // Width 17 takes three bytes per row. In the third byte only bit 7 is set (0x80),
             // which is pixel 16, so red, green and blue at 16 × 3 = 48 through 50 are black and
             // the rest stay white.
             std::vector<uint8_t> v(17 * 3, 255);
             v[48] = v[49] = v[50] = 0;
             return v;
         }()},
        {"a run longer than the picture ends with it", Cat(RasHeader(2, 1, 8, 2, 0, 0), {0x80, 0xFF, 0x05}), 2, 1, 8,
         Grey({250, 250})},
        {"run-length at depth 1 with a pad byte", Cat(RasHeader(3, 2, 1, 2, 0, 0), {0x80, 0x03, 0xA0}), 3, 2, 1,
         Grey({0, 255, 0, 0, 255, 0})},
        {"depth 8 without a map: 0 is white, 255 black",
         Cat(RasHeader(2, 1, 8, 1, 0, 0), {0, 255}),
         2,
         1,
         8,
         {255, 255, 255, 0, 0, 0}},
        {"depth 8, raw map skipped, grey ramp",
         Cat(RasHeader(1, 1, 8, 1, 2, 3), {7, 7, 7, 100, 0}),
         1,
         1,
         8,
         {155, 155, 155}},
        {"depth 1 with a 2-entry map",
         Cat(RasHeader(2, 1, 1, 1, 1, 6), {10, 20, 11, 21, 12, 22, 0x40, 0}),
         2,
         1,
         1,
         {10, 11, 12, 20, 21, 22}},
        {"an index beyond a 2-entry map shows black",
         Cat(RasHeader(3, 1, 8, 1, 1, 6), {9, 255, 9, 255, 9, 255, 1, 200, 0, 0}),
         3,
         1,
         8,
         {255, 255, 255, 0, 0, 0, 9, 9, 9}},
    };
}

// Each case must import, keep the expected bit depth, have no mask and match the expected size and
// pixels. The name is streamed so that a failure shows which case it was.
TEST(RasReadTest, HandMadeFilesDecodeToKnownPixels)
{
    test::Plugin rasread("rasread");
    for (const DecodeCase &c : DecodeCases()) {
        Graphic graphic;
        ASSERT_TRUE(rasread.Import(c.file, graphic)) << c.name;
        const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
        EXPECT_EQ(bitmap.GetBitCount(), c.bitCount) << c.name;
        EXPECT_FALSE(graphic.IsTransparent()) << c.name;
        const test::Rgb rgb = test::RgbOf(graphic);
        EXPECT_EQ(rgb.width, c.width) << c.name;
        EXPECT_EQ(rgb.height, c.height) << c.name;
        EXPECT_EQ(rgb.pixels, c.rgb) << c.name;
    }
}

TEST(RasReadTest, MapsOfTheFullSizeAreAcceptedAndDepthOneGreysAreWhiteThenBlack)
{
    test::Plugin rasread("rasread");
    Graphic graphic;
    // The depth-1 file has no colour map. Pixel byte 0x00 and one pad byte give one white pixel.
    ASSERT_TRUE(rasread.Import(Cat(RasHeader(1, 1, 1, 1, 0, 0), {0x00, 0x00}), graphic));
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    // With no map, a depth-1 picture still gets a two-entry palette with white at index 0 and
    // black at index 1.
    EXPECT_EQ(access->GetPaletteEntryCount(), 2);
    EXPECT_EQ(access->GetPaletteColor(0), BitmapColor(255, 255, 255));
    EXPECT_EQ(access->GetPaletteColor(1), BitmapColor(0, 0, 0));
    bitmap.ReleaseAccess(access);
}

struct BadCase {
    const char *name;
    Bytes file;
};

// Each bad header is followed by 64 zero bytes, so the header alone decides the outcome. 65536 ×
// 65536 = 2^32 overflows 32 bits. 65536 × 21846 × 3 = 2^32 + 131072 wraps to 128 KiB. The
// map-type-1 cases reject lengths of 0, 3, 4, 9 at depth 1, 770 (not a multiple of three) and 771
// (257 entries).
std::vector<BadCase> BadCases()
{
    const Bytes pixels(64, 0);
    return {
        {"empty file", {}},
        {"magic only", {0x59, 0xA6, 0x6A, 0x95}},
        {"header cut after 20 bytes",
         [] {
             Bytes header = RasHeader(1, 1, 8, 1, 0, 0);
             header.resize(20);
             return header;
         }()},
        {"wrong magic",
         Cat(ByteWriter{}.U32(0x956AA659).U32(1).U32(1).U32(8).U32(0).U32(1).U32(0).U32(0).bytes, pixels)},
        {"width 0", Cat(RasHeader(0, 1, 8, 1, 0, 0), pixels)},
        {"height 0", Cat(RasHeader(1, 0, 8, 1, 0, 0), pixels)},
        {"depth 16", Cat(RasHeader(1, 1, 16, 1, 0, 0), pixels)},
        {"depth 0", Cat(RasHeader(1, 1, 0, 1, 0, 0), pixels)},
        {"depth 4", Cat(RasHeader(1, 1, 4, 1, 0, 0), pixels)},
        {"type 4", Cat(RasHeader(1, 1, 8, 4, 0, 0), pixels)},
        {"type 0xFFFFFFFF", Cat(RasHeader(1, 1, 8, 0xFFFFFFFF, 0, 0), pixels)},
        {"size overflowing 64 bits", Cat(RasHeader(0xFFFFFFFF, 0xFFFFFFFF, 32, 1, 0, 0), pixels)},
        {"size overflowing 32 bits", Cat(RasHeader(65536, 65536, 8, 1, 0, 0), pixels)},
        {"size wrapping to 128 KiB in 32 bits", Cat(RasHeader(65536, 21846, 24, 1, 0, 0), pixels)},
        {"size just above the cap", Cat(RasHeader(32768, 32769, 8, 1, 0, 0), pixels)},
        {"map type 1, length 0", Cat(RasHeader(1, 1, 8, 1, 1, 0), pixels)},
        {"map type 1, one entry", Cat(RasHeader(1, 1, 8, 1, 1, 3), pixels)},
        {"map type 1, 770 bytes", Cat(RasHeader(1, 1, 8, 1, 1, 770), Bytes(800, 0))},
        {"map type 1, 257 entries", Cat(RasHeader(1, 1, 8, 1, 1, 771), Bytes(800, 0))},
        {"map type 1, 3 entries at depth 1", Cat(RasHeader(1, 1, 1, 1, 1, 9), pixels)},
        {"map type 1, 4 bytes", Cat(RasHeader(1, 1, 1, 1, 1, 4), pixels)},
        {"map type 1, length 0xFFFFFFFF", Cat(RasHeader(1, 1, 8, 1, 1, 0xFFFFFFFF), pixels)},
        {"map type 3 at depth 8", Cat(RasHeader(1, 1, 8, 1, 3, 0), pixels)},
        {"map type 0xFFFFFFFF at depth 1", Cat(RasHeader(1, 1, 1, 1, 0xFFFFFFFF, 0), pixels)},
    };
}

TEST(RasReadTest, BadFilesGiveFalseAndLeaveTheGraphicAlone)
{
    test::Plugin rasread("rasread");
    // A 1×1 marker picture is put into the graphic before each import, so any write to the graphic
    // on a failed import is seen.
    const Bitmap marker = test::MakeRgb(1, 1, [](int, int) { return BitmapColor(1, 2, 3); });
    for (const BadCase &c : BadCases()) {
        Graphic graphic{marker};
        EXPECT_FALSE(rasread.Import(c.file, graphic)) << c.name;
        // A failed import must leave the marker bitmap exactly as it was.
        EXPECT_TRUE(graphic.GetBitmapEx().GetBitmap().IsEqual(marker)) << c.name;
    }
}

TEST(RasReadTest, TheBitmapCapDecidesBeforeAnythingIsAllocated)
{
    test::Plugin rasread("rasread");
    const uint64_t saved = qxhost::GetBitmapByteCap();
    // With the cap at 3000 bytes, 1000 × 1 pixels at three bytes each fit exactly and 1001 pixels
    // (3003 bytes) do not. 3004 is 3003 plus one pad byte to keep the row even.
    qxhost::SetBitmapByteCap(3000);
    Graphic small, large;
    const bool smallOk = rasread.Import(Cat(RasHeader(1000, 1, 24, 1, 0, 0), Bytes(3000, 7)), small);
    const bool largeOk = rasread.Import(Cat(RasHeader(1001, 1, 24, 1, 0, 0), Bytes(3004, 7)), large);
    // The cap is restored before the checks run, so a failing check cannot leave the lowered cap
    // in force for later tests.
    qxhost::SetBitmapByteCap(saved);
    EXPECT_TRUE(smallOk);
    EXPECT_FALSE(largeOk);
    // The refused import must not leave even a partly built graphic behind.
    EXPECT_TRUE(large.IsNone());
}

TEST(RasReadTest, AStreamWithAnErrorPendingIsNotRead)
{
    test::Plugin rasread("rasread");
    const Bytes file = Cat(RasHeader(1, 1, 8, 1, 0, 0), {0, 0});
    QxMemoryStream stream(file.data(), file.size());
    stream.SetError(QXERRCODE_IO_CANTREAD);
    Graphic graphic;
    // The import function is called through the library's export directly, with no progress
    // callback, so that the prepared stream is passed in as it is.
    EXPECT_FALSE(rasread.Library().Import()(stream, graphic, nullptr, nullptr, nullptr));
    // Position 0 after the call shows that not one byte was read from a stream with a real error
    // pending.
    EXPECT_EQ(stream.Tell(), 0u);
    // A warning is no error.
    QxMemoryStream warned(file.data(), file.size());
    // Codes carrying QXERRCODE_WARNING_MASK are not errors, so this import of the same bytes
    // succeeds.
    warned.SetError(QXERRCODE_WARNING_MASK | 1);
    EXPECT_TRUE(rasread.Library().Import()(warned, graphic, nullptr, nullptr, nullptr));
}

// Progress callback for the test: it counts each call in the int that data points to and answers
// 1.
uint8_t CountCalls(void *data, uint16_t)
{
    ++*static_cast<int *>(data);
    return 1;
}

TEST(RasReadTest, ATruncatedFileStillGivesAPictureAndTheStreamTellsTheHost)
{
    test::Plugin rasread("rasread");
    // A 4 × 2 depth-8 picture needs eight data bytes, but only three follow the header.
    const Bytes file = Cat(RasHeader(4, 2, 8, 1, 0, 0), {0, 0, 0});
    QxMemoryStream stream(file.data(), file.size());
    Graphic graphic;
    int calls = 0;
    ASSERT_TRUE(rasread.Library().Import()(stream, graphic, &CountCalls, &calls, nullptr));
    EXPECT_EQ(calls, 0); // the reader never reports progress
    // The short read leaves the stream at its end, where the host can see it, while the import
    // still reports success.
    EXPECT_TRUE(stream.IsEof());
    // The reader leaves the stream set to big-endian, the byte order of the file's fields, and
    // does not restore the earlier setting.
    EXPECT_EQ(stream.GetNumberFormatInt(), QX_NUMBERFORMAT_INT_BIGENDIAN);
    const test::Rgb rgb = test::RgbOf(graphic);
    EXPECT_EQ(rgb.width, 4);
    // The last pixel has no data byte, so it reads as 0. Without a map that is 255 − 0, white.
    EXPECT_EQ(rgb.pixels.back(), 255); // missing bytes are 0: white without a map
}

TEST(RasReadTest, ReadsFromTheStreamsCurrentPosition)
{
    test::Plugin rasread("rasread");
    // Three foreign bytes come before the header. The 24-bit pixel is stored as blue, green and
    // red (30, 20, 10) and then a pad byte.
    const Bytes file = Cat({1, 2, 3}, Cat(RasHeader(1, 1, 24, 1, 0, 0), {30, 20, 10, 0}));
    QxMemoryStream stream(file.data(), file.size());
    // Decoding must start at the current position, offset 3, not at offset 0.
    stream.Seek(3);
    Graphic graphic;
    ASSERT_TRUE(rasread.Library().Import()(stream, graphic, nullptr, nullptr, nullptr));
    EXPECT_EQ(test::RgbOf(graphic).pixels, (std::vector<uint8_t>{10, 20, 30}));
}

} // namespace
