// Reads hand-made image packs through the built plug-in and checks the pixels
// against values worked out from the PhotoYCC formulas.

#include "filters/tests/support/pcdpack.h"
#include "filters/tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

class PcdReadTest : public ::testing::Test {
protected:
    test::Plugin plugin{"pcdread"};
    PFilterImportCall import = plugin.Library().Import();

    void SetUp() override { ASSERT_NE(import, nullptr); }

    // Imports `pack` with the given "Resolution" (none: no configuration item).
    bool Read(const std::string &pack, Graphic &graphic, std::optional<int32_t> resolution = std::nullopt,
              ProgressCallback callback = nullptr, void *callerData = nullptr)
    {
        QxMemoryStream stream(pack.data(), pack.size());
        FilterConfigItem config;
        if (resolution)
            config.WriteInt32("Resolution", *resolution);
        return import(stream, graphic, callback, callerData, resolution ? &config : nullptr);
    }
};

struct Colour {
    int r, g, b;
};

void ExpectPixel(const test::Rgb &rgb, int64_t x, int64_t y, Colour want)
{
    ASSERT_LT(x, rgb.width);
    ASSERT_LT(y, rgb.height);
    const uint8_t *p = &rgb.pixels[size_t((y * rgb.width + x) * 3)];
    EXPECT_EQ(int(p[0]), want.r) << "red at " << x << "," << y;
    EXPECT_EQ(int(p[1]), want.g) << "green at " << x << "," << y;
    EXPECT_EQ(int(p[2]), want.b) << "blue at " << x << "," << y;
}

// A pack whose every picture has the same luma, chroma 1 and chroma 2.
std::string FlatPack(uint8_t y, uint8_t c1, uint8_t c2, uint8_t orientation = 0)
{
    pcdpack::Content c;
    c.luma = [y](uint32_t, uint32_t) { return y; };
    c.chroma1 = [c1](uint32_t, uint32_t) { return c1; };
    c.chroma2 = [c2](uint32_t, uint32_t) { return c2; };
    return pcdpack::makePack(orientation, c);
}

TEST_F(PcdReadTest, FlatColoursConvertAsTheFormulasGive)
{
    struct Case {
        uint8_t y, c1, c2;
        Colour want;
    };
    const Case cases[] = {
        {0, 156, 137, {0, 0, 0}}, // neutral chroma: grey
        {100, 156, 137, {136, 136, 136}}, {187, 156, 137, {254, 254, 254}}, {188, 156, 137, {255, 255, 255}},
        {255, 156, 137, {255, 255, 255}}, {100, 200, 137, {136, 117, 233}}, // blue difference
        {100, 156, 200, {251, 77, 136}},                                    // red difference
        {100, 0, 0, {0, 255, 0}},                                           // both clamp
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " chroma " << int(c.c1) << "," << int(c.c2));
        Graphic graphic;
        ASSERT_TRUE(Read(FlatPack(c.y, c.c1, c.c2), graphic, 0));
        const test::Rgb rgb = test::RgbOf(graphic);
        for (auto [x, y] : {std::pair{0, 0}, {191, 0}, {0, 127}, {191, 127}, {77, 50}})
            ExpectPixel(rgb, x, y, c.want);
    }
}

TEST_F(PcdReadTest, ChromaIsInterpolatedBetweenColumnsAndRowPairs)
{
    // Luma 60 everywhere; chroma 1 grows along the row and jumps on odd row
    // pairs, chroma 2 varies with both, so every rule of the interpolation
    // table gives a different colour.
    pcdpack::Content content;
    content.luma = [](uint32_t, uint32_t) { return 60; };
    content.chroma1 = [](uint32_t k, uint32_t pair) { return uint8_t(130 + (k % 5) * 12 + (pair % 2) * 30); };
    content.chroma2 = [](uint32_t k, uint32_t pair) { return uint8_t(180 - (k % 7) * 5 - (pair % 3) * 10); };
    Graphic graphic;
    ASSERT_TRUE(Read(pcdpack::makePack(0, content), graphic, 0));
    const test::Rgb rgb = test::RgbOf(graphic);
    ASSERT_EQ(rgb.width, 192);
    ASSERT_EQ(rgb.height, 128);
    struct Probe {
        int x, y;
        Colour want;
    };
    const Probe probes[] = {
        {0, 0, {160, 53, 24}},     // upper, even: chroma 130, 180
        {3, 0, {145, 52, 64}},     // upper, odd: mean of two columns (148, 172)
        {2, 1, {142, 50, 84}},     // lower, even: mean with the next pair (157, 170)
        {3, 1, {136, 51, 97}},     // lower, odd: mean of four (163, 167)
        {191, 0, {123, 71, 24}},   // last column repeats the last sample (130, 160)
        {191, 1, {114, 70, 57}},   // last column, lower line (145, 155)
        {190, 3, {96, 79, 57}},    // (145, 145)
        {0, 126, {160, 40, 90}},   // last pair, upper (160, 180)
        {10, 127, {114, 63, 90}},  // last pair, lower line keeps its own chroma (160, 155)
        {11, 127, {109, 63, 104}}, // (166, 152)
        {191, 126, {123, 58, 90}}, // last pair, last column (160, 160)
        {191, 127, {123, 58, 90}},
    };
    for (const Probe &p : probes)
        ExpectPixel(rgb, p.x, p.y, p.want);
}

TEST_F(PcdReadTest, ResolutionChoosesThePicture)
{
    // Each stored picture has its own luma, so the grey shows which was read.
    std::string pack = pcdpack::makePack(0);
    const uint8_t lumas[3] = {50, 100, 187};
    for (int r = 0; r < 3; ++r) {
        pcdpack::Content c;
        c.luma = [&lumas, r](uint32_t, uint32_t) { return lumas[r]; };
        pcdpack::fillPlane(pack, r, c);
    }
    struct Case {
        std::optional<int32_t> resolution;
        int64_t width, height;
        int grey;
    };
    const Case cases[] = {
        {std::nullopt, 768, 512, 254}, {2, 768, 512, 254}, {1, 384, 256, 136}, {0, 192, 128, 68}, {7, 768, 512, 254},
        {-1, 768, 512, 254},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resolution ? *c.resolution : 99);
        Graphic graphic;
        ASSERT_TRUE(Read(pack, graphic, c.resolution));
        const test::Rgb rgb = test::RgbOf(graphic);
        EXPECT_EQ(rgb.width, c.width);
        EXPECT_EQ(rgb.height, c.height);
        ExpectPixel(rgb, c.width - 1, c.height - 1, {c.grey, c.grey, c.grey});
        ExpectPixel(rgb, 0, 0, {c.grey, c.grey, c.grey});
    }
}

TEST_F(PcdReadTest, OrientationTurnsThePicture)
{
    // Three marked corners of the stored 192 x 128 picture, grey elsewhere:
    // top-left luma 10 (grey 14), top-right 50 (68), bottom-left 90 (122).
    pcdpack::Content content;
    content.luma = [](uint32_t x, uint32_t y) {
        if (x == 0 && y == 0)
            return 10;
        if (x == 191 && y == 0)
            return 50;
        if (x == 0 && y == 127)
            return 90;
        return 0;
    };
    struct Corner {
        int x, y;
    };
    struct Case {
        uint8_t orientationByte;
        int64_t width, height;
        Corner topLeft, topRight, bottomLeft;
    };
    const Case cases[] = {
        {0x00, 192, 128, {0, 0}, {191, 0}, {0, 127}},     {0x01, 128, 192, {0, 191}, {0, 0}, {127, 191}},
        {0x02, 192, 128, {191, 127}, {0, 127}, {191, 0}}, {0x03, 128, 192, {127, 0}, {127, 191}, {0, 0}},
        {0x06, 192, 128, {191, 127}, {0, 127}, {191, 0}}, // only the two low bits count
        {0xFD, 128, 192, {0, 191}, {0, 0}, {127, 191}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation byte " << int(c.orientationByte));
        Graphic graphic;
        ASSERT_TRUE(Read(pcdpack::makePack(c.orientationByte, content), graphic, 0));
        const test::Rgb rgb = test::RgbOf(graphic);
        ASSERT_EQ(rgb.width, c.width);
        ASSERT_EQ(rgb.height, c.height);
        ExpectPixel(rgb, c.topLeft.x, c.topLeft.y, {14, 14, 14});
        ExpectPixel(rgb, c.topRight.x, c.topRight.y, {68, 68, 68});
        ExpectPixel(rgb, c.bottomLeft.x, c.bottomLeft.y, {122, 122, 122});
        int marked = 0;
        for (size_t i = 0; i < rgb.pixels.size(); i += 3)
            marked += rgb.pixels[i] != 0;
        EXPECT_EQ(marked, 3);
    }
}

// Records every report and answers with a fixed value, or with 1 from a
// given report on.
struct Reports {
    std::vector<uint16_t> seen;
    uint8_t answer = 0;
    size_t cancelAt = SIZE_MAX;
    static uint8_t Callback(void *data, uint16_t percent)
    {
        auto *self = static_cast<Reports *>(data);
        self->seen.push_back(percent);
        return self->seen.size() > self->cancelAt ? 1 : self->answer;
    }
};

TEST_F(PcdReadTest, ProgressIsReportedInStepsOfThreeUpTo64)
{
    for (uint8_t answer : {0, 2, 255}) {
        for (int resolution : {0, 2}) {
            Reports reports;
            reports.answer = answer;
            Graphic graphic;
            ASSERT_TRUE(Read(FlatPack(100, 156, 137), graphic, resolution, &Reports::Callback, &reports));
            // 5 + 60 * pair / pairs for pairs 0.. (64 or 256 of them), passed on
            // whenever it has grown by 3 since the last value that was.
            std::vector<uint16_t> want;
            const uint32_t pairs = resolution == 0 ? 64 : 256;
            uint32_t last = 0;
            for (uint32_t p = 0; p < pairs; ++p) {
                const uint32_t percent = 5 + 60 * p / pairs;
                if (percent >= last + 3) {
                    last = percent;
                    want.push_back(uint16_t(percent));
                }
            }
            EXPECT_EQ(reports.seen, want);
            EXPECT_EQ(reports.seen.front(), 5);
            EXPECT_EQ(reports.seen.back(), 62);
        }
    }
}

TEST_F(PcdReadTest, CancelAtTheFirstReportKeepsTheFirstTwoRows)
{
    Reports reports;
    reports.cancelAt = 0;
    Graphic graphic;
    EXPECT_FALSE(Read(FlatPack(100, 156, 137), graphic, 0, &Reports::Callback, &reports));
    EXPECT_EQ(reports.seen, std::vector<uint16_t>{5});
    const test::Rgb rgb = test::RgbOf(graphic);
    ASSERT_EQ(rgb.width, 192);
    ASSERT_EQ(rgb.height, 128);
    for (int x : {0, 100, 191}) {
        ExpectPixel(rgb, x, 0, {136, 136, 136});
        ExpectPixel(rgb, x, 1, {136, 136, 136});
        ExpectPixel(rgb, x, 2, {0, 0, 0});
        ExpectPixel(rgb, x, 127, {0, 0, 0});
    }
}

TEST_F(PcdReadTest, ShortOrForeignFilesFailAndLeaveTheGraphic)
{
    const std::string full = FlatPack(100, 156, 137);
    std::string wrongSignature = full;
    wrongSignature[2048 + 6] = 'X';
    struct Case {
        const char *what;
        std::string pack;
        int32_t resolution;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"ends before the signature", full.substr(0, 2048), 0},
        {"signature cut short", full.substr(0, 2054), 0},
        {"wrong signature", wrongSignature, 0},
        {"ends inside the smallest picture", full.substr(0, 8192 + 1000), 0},
        {"ends inside the middle picture", full.substr(0, 47104 + 1000), 1},
        {"ends before the orientation", full.substr(0, 194635), 0},
    };
    const Graphic before(Bitmap(Size(3, 2), 24));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Graphic graphic = before;
        EXPECT_FALSE(Read(c.pack, graphic, c.resolution));
        EXPECT_TRUE(graphic.GetBitmapEx().GetBitmap().IsEqual(before.GetBitmapEx().GetBitmap()));
        EXPECT_EQ(graphic.GetBitmapEx().GetSizePixel(), Size(3, 2));
    }
}

TEST_F(PcdReadTest, NoBitmapFailsAndLeavesTheGraphic)
{
    // With the bitmap store capped below 192 x 128 x 3 bytes the host gives no
    // bitmap and so no write access.
    const uint64_t cap = qxhost::GetBitmapByteCap();
    qxhost::SetBitmapByteCap(192 * 128 * 3 - 1);
    Graphic graphic{Bitmap(Size(3, 2), 24)};
    const Bitmap before = graphic.GetBitmapEx().GetBitmap();
    const bool ok = Read(FlatPack(100, 156, 137), graphic, 0);
    qxhost::SetBitmapByteCap(cap);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(graphic.GetBitmapEx().GetBitmap().IsEqual(before));
}

TEST_F(PcdReadTest, TruncatedPictureKeepsTheRowsRead)
{
    // The 768 x 512 picture is cut inside its eleventh row pair: the first ten
    // pairs (20 rows) arrive, the rest stays black, and the read fails.
    const std::string full = FlatPack(100, 156, 137);
    struct Case {
        size_t length;
        int rowsRead;
    };
    const Case cases[] = {
        {196608, 0}, // nothing of the picture
        {196608 + 1, 0},
        {196608 + 2304 * 10 + 1000, 20}, // a pair is 3 x 768 bytes
        {196608 + 2304 * 255, 510},      // only the last pair is missing
        {196608 + 2304 * 256 - 1, 510},  // last byte missing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        Graphic graphic;
        EXPECT_FALSE(Read(full.substr(0, c.length), graphic));
        const test::Rgb rgb = test::RgbOf(graphic);
        ASSERT_EQ(rgb.width, 768);
        ASSERT_EQ(rgb.height, 512);
        for (int y = 0; y < 512; ++y) {
            const int want = y < c.rowsRead ? 136 : 0;
            ExpectPixel(rgb, 767, y, {want, want, want});
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST_F(PcdReadTest, LastPairBeforeACutKeepsItsOwnChroma)
{
    // Chroma changes from pair to pair; the file ends inside the chroma of
    // pair 10. Pair 9 is placed whole, its lower line with its own chroma as
    // in a last pair, since the next pair never fully arrived.
    pcdpack::Content content;
    content.chroma1 = [](uint32_t, uint32_t pair) { return uint8_t(pair % 2 ? 200 : 156); };
    const std::string full = pcdpack::makePack(0, content);
    Graphic whole, cut;
    ASSERT_TRUE(Read(full, whole));
    EXPECT_FALSE(Read(full.substr(0, 196608 + 2304 * 10 + 768 * 2 + 100), cut));
    const test::Rgb a = test::RgbOf(whole), b = test::RgbOf(cut);
    ExpectPixel(a, 0, 18, {136, 117, 233}); // pair 9 is odd: chroma 200 above ...
    ExpectPixel(a, 0, 19, {136, 126, 185}); // ... mixed with pair 10 (156) below
    ExpectPixel(b, 0, 18, {136, 117, 233});
    ExpectPixel(b, 0, 19, {136, 117, 233});
    ExpectPixel(b, 0, 20, {0, 0, 0});
}

TEST_F(PcdReadTest, StreamErrorInTheMiddleStopsTheRead)
{
    // The callback sets an error on the stream at the report of 20 percent;
    // the reader stops after the following pair.
    const std::string pack = FlatPack(100, 156, 137);
    QxMemoryStream stream(pack.data(), pack.size());
    struct Breaker {
        QxStream *stream;
        std::vector<uint16_t> seen;
        static uint8_t Callback(void *data, uint16_t percent)
        {
            auto *self = static_cast<Breaker *>(data);
            self->seen.push_back(percent);
            if (percent >= 20)
                self->stream->SetError(QXERRCODE_IO_CANTREAD);
            return 0;
        }
    } breaker{&stream, {}};
    Graphic graphic;
    EXPECT_FALSE(import(stream, graphic, &Breaker::Callback, &breaker, nullptr));
    EXPECT_EQ(breaker.seen.back(), 20);
    const test::Rgb rgb = test::RgbOf(graphic);
    ASSERT_EQ(rgb.height, 512);
    // 20 percent is reported after pair 64 (5 + 60 * 64 / 256); pair 65 is the
    // last one placed.
    ExpectPixel(rgb, 0, 131, {136, 136, 136});
    ExpectPixel(rgb, 0, 132, {0, 0, 0});
}

TEST_F(PcdReadTest, WarningOnTheStreamIsNoError)
{
    const std::string pack = FlatPack(100, 156, 137);
    QxMemoryStream stream(pack.data(), pack.size());
    stream.SetError(QXERRCODE_WARNING_MASK | 0x123);
    Graphic graphic;
    EXPECT_TRUE(import(stream, graphic, nullptr, nullptr, nullptr));
    ExpectPixel(test::RgbOf(graphic), 767, 511, {136, 136, 136});
}

TEST_F(PcdReadTest, ExportsVersionAndDescription)
{
    const PVersionInfoCall version = plugin.Library().Version();
    const PDescriptionCall description = plugin.Library().Description();
    ASSERT_TRUE(version && description);
    VersionRecord *a = version();
    VersionRecord *b = version();
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->update, "641");
    EXPECT_EQ(a->minor, 'z');
    EXPECT_STREQ(a->build, "7663");
    EXPECT_STREQ(a->platform, test::ExpectedPlatformTag().c_str());
    EXPECT_STREQ(a->date, __DATE__);
    delete a;
    delete b;
    EXPECT_STREQ(description(), qxhost::ComponentDescription());
    EXPECT_EQ(description(), description());
}

} // namespace
