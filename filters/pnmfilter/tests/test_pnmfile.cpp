// pnmfilter's pictures: binary PGM and PPM decoded and encoded, and the
// palette bitmaps it hands the export plug-ins.

#include "filters/pnmfilter/pnmfile.h"
#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::Bytes;

// The header text is copied without a terminator, then the raw sample bytes follow.
Bytes FileOf(const std::string &header, const Bytes &samples)
{
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

// The first file has a comment line in its header. The second puts all header values on one line
// separated by spaces, and single blanks are enough.
TEST(PnmFileTest, DecodesPgmAndPpmWithComments)
{
    pnmfilter::PnmPicture picture;
    std::string error;
    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P5\n# grey\n3 1\n255\n", {0, 0x80, 255}), picture, error)) << error;
    EXPECT_TRUE(picture.grey);
    EXPECT_EQ(picture.width, 3);
    // Each grey sample comes out as three equal bytes.
    EXPECT_EQ(picture.rgb, (Bytes{0, 0, 0, 0x80, 0x80, 0x80, 255, 255, 255}));

    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P6 1 2 255\n", {1, 2, 3, 4, 5, 6}), picture, error)) << error;
    EXPECT_FALSE(picture.grey);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgb, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PnmFileTest, RefusesWhatItCannotRead)
{
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"ASCII PPM", FileOf("P3\n1 1\n255\n", {'0', ' ', '0', ' ', '0'})},
        {"16-bit samples", FileOf("P5\n1 1\n65535\n", {0, 0})},
        {"no blank after the maximum", FileOf("P5\n1 1\n255", {})},
        {"cut short", FileOf("P6\n2 2\n255\n", Bytes(11))},
        {"zero width", FileOf("P5\n0 5\n255\n", {})},
        {"width beyond 32 bits", FileOf("P5\n99999999999 1\n255\n", {})},
        {"beyond 64 bits", FileOf("P6\n4294967295 4294967295\n255\n", {})},
        {"beyond the byte cap", FileOf("P6\n100000 100000\n255\n", {})},
        {"empty", {}},
    };
    // Every case must fail and also give a message.
    for (const auto &c : cases) {
        pnmfilter::PnmPicture picture;
        std::string error;
        EXPECT_FALSE(pnmfilter::DecodePnm(c.file, picture, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(PnmFileTest, PaletteBitmapsTakeTheColoursInTheOrderTheyAppear)
{
    pnmfilter::PnmPicture picture;
    std::string error;
    // The first colour, 9,9,9, becomes index 0 and 1,2,3 becomes index 1. For each of 1, 4 and 8
    // bits the palette therefore has exactly two entries.
    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P6\n3 1\n255\n", {9, 9, 9, 1, 2, 3, 9, 9, 9}), picture, error));
    for (int bits : {1, 4, 8}) {
        Graphic graphic;
        ASSERT_TRUE(pnmfilter::GraphicFromPnm(picture, bits, graphic, error)) << bits << error;
        const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
        BitmapReadAccess *access = bitmap.AcquireReadAccess();
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->GetBitCount(), bits);
        EXPECT_EQ(access->GetPaletteEntryCount(), 2);
        EXPECT_EQ(access->GetPaletteColor(0), BitmapColor(9, 9, 9));
        // GetPixel takes the row first: pixel (0, 1) is the middle pixel, 1,2,3.
        EXPECT_EQ(access->GetPixel(0, 1).GetIndex(), 1);
        EXPECT_EQ(access->GetPixel(0, 2).GetIndex(), 0);
        bitmap.ReleaseAccess(access);
    }
    // Three colours do not fit one bit.
    pnmfilter::PnmPicture three;
    // Greys 0, 1 and 2 make three distinct colours, one more than the two that 1 bit allows.
    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P5\n3 1\n255\n", {0, 1, 2}), three, error));
    Graphic graphic;
    EXPECT_FALSE(pnmfilter::GraphicFromPnm(three, 1, graphic, error));
    // On failure the graphic is left as it was.
    EXPECT_TRUE(graphic.IsNone());
    // A PGM is 8 bits with the greys as the palette, the index being the level.
    ASSERT_TRUE(pnmfilter::GraphicFromPnm(three, 0, graphic, error));
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetPaletteEntryCount(), 256);
    EXPECT_EQ(access->GetPixel(0, 2).GetIndex(), 2);
    bitmap.ReleaseAccess(access);
}

TEST(PnmFileTest, EncodesPpmAndGreyPgm)
{
    pnmfilter::PnmPicture picture;
    std::string error;
    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P5\n2 1\n255\n", {7, 200}), picture, error));
    Graphic graphic;
    ASSERT_TRUE(pnmfilter::GraphicFromPnm(picture, 0, graphic, error));
    Bytes file;
    // A grey picture written as P5 reproduces its input bytes exactly, and as P6 each level is
    // repeated three times.
    ASSERT_TRUE(pnmfilter::EncodePnm(graphic, true, file, error)) << error;
    EXPECT_EQ(file, FileOf("P5\n2 1\n255\n", {7, 200}));
    ASSERT_TRUE(pnmfilter::EncodePnm(graphic, false, file, error)) << error;
    EXPECT_EQ(file, FileOf("P6\n2 1\n255\n", {7, 7, 7, 200, 200, 200}));

    ASSERT_TRUE(pnmfilter::DecodePnm(FileOf("P6\n1 1\n255\n", {1, 2, 3}), picture, error));
    ASSERT_TRUE(pnmfilter::GraphicFromPnm(picture, 24, graphic, error));
    // 1,2,3 has unequal channels, so P5 output is refused.
    EXPECT_FALSE(pnmfilter::EncodePnm(graphic, true, file, error)); // not grey
}

} // namespace
