// Writes bitmaps through the built xpmwrite plug-in and checks the XPM text.

#include "filters/tests/support/picturedistance.h"
#include "filters/tests/support/testphoto.h"
#include "filters/tests/support/testsupport.h"
#include "filters/tests/support/xpmtext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A palette bitmap of one or more rows with the given entries and indexes.
Bitmap PaletteBitmap(uint16_t bits, const std::vector<Color> &entries, const std::vector<std::vector<uint8_t>> &rows)
{
    // The palette size is taken from `entries`, not from `bits`.
    BitmapPalette palette(uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        palette.SetEntry(uint16_t(i), BitmapColor(entries[i]));
    // The width comes from the first row, and `rows.at(0)` throws when no rows are given.
    Bitmap bitmap(Size(int64_t(rows.at(0).size()), int64_t(rows.size())), bits, &palette);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            access->SetPixel(int64_t(y), int64_t(x), BitmapColor(rows[y][x]));
    bitmap.ReleaseAccess(access);
    return bitmap;
}

// A 1-bit mask, set (transparent) at the given pixels.
Bitmap Mask(const Size &size, const std::vector<std::pair<int, int>> &transparent)
{
    Bitmap mask(size, 1);
    BitmapWriteAccess *access = mask.AcquireWriteAccess();
    // Pairs are (x, y), but SetPixel takes (y, x).
    for (auto [x, y] : transparent)
        access->SetPixel(y, x, BitmapColor(uint8_t{1}));
    mask.ReleaseAccess(access);
    return mask;
}

std::vector<Color> Greys(int count)
{
    std::vector<Color> entries;
    // Entry i is (i, i, i), so Hex of entry 39 gives "#272727".
    for (int i = 0; i < count; ++i)
        entries.emplace_back(uint8_t(i), uint8_t(i), uint8_t(i));
    return entries;
}

std::string Hex(const BitmapColor &c)
{
    char text[8];
    // Eight bytes hold '#', six hex digits and the terminating NUL.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.GetRed(), c.GetGreen(), c.GetBlue());
    return text;
}

class XpmWriteTest : public ::testing::Test {
protected:
    test::Plugin plugin{"xpmwrite"};
    // Members are initialised in declaration order, so `plugin` is already loaded when its export
    // entry is read here.
    PFilterExportCall exportEntry = plugin.Library().Export();

    // When the plug-in has no export entry, an ASSERT failure in SetUp skips the test body.
    void SetUp() override { ASSERT_NE(exportEntry, nullptr); }

    std::string Write(const Graphic &graphic, bool expectOk = true, ProgressCallback callback = nullptr,
                      void *callerData = nullptr)
    {
        QxMemoryStream stream;
        // The text written is returned even when the call fails, so a caller can also check that
        // nothing was written.
        EXPECT_EQ(exportEntry(stream, graphic, callback, callerData, nullptr), expectOk);
        const std::vector<uint8_t> &data = stream.GetData();
        return std::string(data.begin(), data.end());
    }
};

TEST_F(XpmWriteTest, TwoPixelPictureGivesTheExactText)
{
    const Bitmap bitmap = PaletteBitmap(1, {Color(0, 0, 0), Color(255, 255, 255)}, {{0, 1}});
    // The values line gives width 2, height 1, 2 colours and 1 character per pixel. The text ends
    // with "};" and no final newline.
    EXPECT_EQ(Write(Graphic(bitmap)),
              "/* XPM */\n"
              "static char * image[] = \n"
              "{\n"
              "\"2 1 2 1\",\n"
              "\"A c #000000\",\n"
              "\"B c #FFFFFF\",\n"
              "\"AB\",\n"
              "\"XPMENDEXT\"\n"
              "};");
}

TEST_F(XpmWriteTest, PixelCodesHaveOneLetterUpTo26ColoursAndTwoAbove)
{
    struct Case {
        int colours;
        std::string valuesLine, firstCodes, lastCode;
    };
    // Codes are base-26 letter pairs once there are more than 26 colours. Index 26 gives "BA" (1 *
    // 26 + 0), and index 255 gives "JV" (9 * 26 + 21).
    const Case cases[] = {
        {26, "26 1 26 1", "ABC", "Z"},
        {27, "27 1 27 2", "AAABAC", "BA"},
        {256, "256 1 256 2", "AAABAC", "JV"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colours);
        std::vector<uint8_t> row;
        for (int i = 0; i < c.colours; ++i)
            row.push_back(uint8_t(i));
        const std::string text = Write(Graphic(PaletteBitmap(8, Greys(c.colours), {row})));
        const XpmText xpm = ParseXpm(text);
        ASSERT_TRUE(xpm.ok) << text;
        EXPECT_NE(text.find("\"" + c.valuesLine + "\",\n"), std::string::npos);
        ASSERT_EQ(xpm.rows.size(), 1u);
        std::string joined;
        for (const std::string &code : xpm.rows[0])
            joined += code;
        EXPECT_EQ(joined.substr(0, c.firstCodes.size()), c.firstCodes);
        EXPECT_EQ(xpm.rows[0].back(), c.lastCode);
        // Every index has its own code, and the palette lines come in index order.
        EXPECT_EQ(std::set<std::string>(xpm.codes.begin(), xpm.codes.end()).size(), size_t(c.colours));
        // Pixel i uses index i, so the one row lists every code in index order.
        EXPECT_EQ(xpm.codes, xpm.rows[0]);
        for (int i = 0; i < c.colours; ++i)
            EXPECT_EQ(xpm.colourOf.at(xpm.codes[size_t(i)]), Hex(BitmapColor(uint8_t(i), uint8_t(i), uint8_t(i))));
    }
}

TEST_F(XpmWriteTest, ColoursAreWrittenAsCapitalHexDigits)
{
    const Bitmap bitmap = PaletteBitmap(8, {Color(10, 171, 205), Color(0xFE, 0xDC, 0xBA)}, {{0, 1}});
    const std::string text = Write(Graphic(bitmap));
    EXPECT_NE(text.find("\"A c #0AABCD\",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"B c #FEDCBA\",\n"), std::string::npos) << text;
}

TEST_F(XpmWriteTest, PaletteIsKeptWithUnusedEntries)
{
    // An 8-bit picture keeps its own palette, all 40 entries, though it uses two.
    const std::string text = Write(Graphic(PaletteBitmap(8, Greys(40), {{3, 39}, {39, 3}})));
    const XpmText xpm = ParseXpm(text);
    ASSERT_TRUE(xpm.ok);
    EXPECT_EQ(xpm.colours, 40);
    EXPECT_EQ(xpm.rows, (std::vector<std::vector<std::string>>{{"AD", "BN"}, {"BN", "AD"}}));
    EXPECT_EQ(xpm.colourOf.at("BN"), "#272727");
}

// What each pixel of a written picture shows: "#RRGGBB" or "none".
std::vector<std::string> Shown(const XpmText &xpm)
{
    // The pixels are flattened row by row, the same order Expected uses, so the two vectors
    // compare position by position.
    std::vector<std::string> shown;
    for (const auto &row : xpm.rows)
        for (const std::string &code : row)
            shown.push_back(xpm.colourOf.at(code));
    return shown;
}

std::vector<std::string> Expected(const Bitmap &bitmap, const std::set<std::pair<int, int>> &transparent)
{
    std::vector<std::string> want;
    BitmapReadAccess *access = bitmap.AcquireReadAccess();
    for (int y = 0; y < access->Height(); ++y)
        for (int x = 0; x < access->Width(); ++x)
            want.push_back(transparent.count({x, y}) ? "none" : Hex(access->GetColor(y, x)));
    bitmap.ReleaseAccess(access);
    return want;
}

TEST_F(XpmWriteTest, TransparentPicturesMarkTheMaskedPixelsNone)
{
    // A 4-bit picture goes to 15 colours plus the marker (conversion 8), an
    // 8-bit or 24-bit one to at most 255 plus the marker (conversion 9).
    std::vector<uint8_t> row16;
    for (int i = 0; i < 16; ++i)
        row16.push_back(uint8_t(i));
    std::vector<Color> spread;
    for (int i = 0; i < 16; ++i)
        spread.emplace_back(uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 5));
    std::vector<uint8_t> row20;
    for (int i = 0; i < 20; ++i)
        row20.push_back(uint8_t(i));
    Bitmap rgb(Size(20, 1), 24);
    {
        BitmapWriteAccess *access = rgb.AcquireWriteAccess();
        for (int x = 0; x < 20; ++x)
            access->SetPixel(0, x, BitmapColor(uint8_t(x * 12), 7, uint8_t(250 - x)));
        rgb.ReleaseAccess(access);
    }
    struct Case {
        const char *what;
        Bitmap bitmap;
        std::set<std::pair<int, int>> transparent;
        int colours;
        bool exact; // all opaque colours survive unchanged
    };
    // The colour count includes the "none" entry. The 4-bit case with indexes 0, 5, 9 and 15
    // expects those four plus the marker, so 5. Sixteen used colours do not fit into 15 plus the
    // marker, so that case is not exact and only needs its opaque pixels not to show as "none".
    const Case cases[] = {
        {"1-bit", PaletteBitmap(1, {Color(0, 0, 0), Color(255, 255, 255)}, {{0, 1, 1, 0}}), {{2, 0}}, 3, true},
        {"4-bit, 4 colours", PaletteBitmap(4, spread, {{0, 5, 9, 15, 5}}), {{4, 0}, {0, 0}}, 5, true},
        {"4-bit, 16 colours", PaletteBitmap(4, spread, {row16}), {{3, 0}}, 16, false},
        {"8-bit, 20 colours", PaletteBitmap(8, Greys(20), {row20}), {{19, 0}}, 21, true},
        {"24-bit, 20 colours", rgb, {{0, 0}, {7, 0}}, 21, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Size size = c.bitmap.GetSizePixel();
        std::vector<std::pair<int, int>> masked(c.transparent.begin(), c.transparent.end());
        const std::string text = Write(Graphic(BitmapEx(c.bitmap, Mask(size, masked))));
        const XpmText xpm = ParseXpm(text);
        ASSERT_TRUE(xpm.ok) << text;
        EXPECT_EQ(xpm.colours, c.colours);
        // One letter is enough up to 26 colours, two above that.
        EXPECT_EQ(xpm.charsPerPixel, c.colours > 26 ? 2 : 1);
        int none = 0;
        for (const auto &[code, colour] : xpm.colourOf)
            none += colour == "none";
        // Exactly one palette entry is the transparency marker, however many pixels are masked.
        EXPECT_EQ(none, 1);
        const std::vector<std::string> shown = Shown(xpm);
        const std::vector<std::string> want = Expected(c.bitmap, c.transparent);
        ASSERT_EQ(shown.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i] == "none" || c.exact)
                EXPECT_EQ(shown[i], want[i]) << "pixel " << i;
            else
                EXPECT_NE(shown[i], "none") << "pixel " << i;
        }
    }
}

TEST_F(XpmWriteTest, TrueColourPhotoIsReducedTo256Colours)
{
    const Bitmap photo = testphoto::Make(64, 48);
    const XpmText xpm = ParseXpm(Write(Graphic(photo)));
    ASSERT_TRUE(xpm.ok);
    EXPECT_EQ(xpm.width, 64);
    EXPECT_EQ(xpm.height, 48);
    EXPECT_EQ(xpm.colours, 256);
    EXPECT_EQ(xpm.charsPerPixel, 2);
    // Each pixel's colour is close to the original one.
    const std::vector<std::string> shown = Shown(xpm);
    const std::vector<std::string> original = Expected(photo, {});
    std::vector<uint8_t> a, b;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            // Characters 1 to 6 of "#RRGGBB" are split into three hex pairs, one byte per channel.
            a.push_back(uint8_t(std::stoi(shown[i].substr(size_t(1 + 2 * k), 2), nullptr, 16)));
            b.push_back(uint8_t(std::stoi(original[i].substr(size_t(1 + 2 * k), 2), nullptr, 16)));
        }
    // Requires a PSNR of more than 30 dB between the written colours and the original ones.
    EXPECT_GT(peer::Psnr(a, b), 30.0);
}

TEST_F(XpmWriteTest, TrueColourWithFewColoursKeepsThemExactly)
{
    Bitmap rgb(Size(3, 2), 24);
    BitmapWriteAccess *access = rgb.AcquireWriteAccess();
    // The first two colours differ by one in blue only, so the test shows that near colours are
    // not merged when few colours are used.
    const BitmapColor colours[] = {{1, 2, 3}, {1, 2, 4}, {200, 100, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            access->SetPixel(y, x, colours[(x + y) % 3]);
    rgb.ReleaseAccess(access);
    const XpmText xpm = ParseXpm(Write(Graphic(rgb)));
    ASSERT_TRUE(xpm.ok);
    EXPECT_EQ(xpm.colours, 3);
    EXPECT_EQ(Shown(xpm), Expected(rgb, {}));
}

TEST_F(XpmWriteTest, NothingIsWrittenWithoutPictureOrPalette)
{
    BitmapPalette none;
    // The two cases are an empty graphic and an 8-bit bitmap whose palette has no entries.
    const Graphic cases[] = {Graphic(), Graphic(Bitmap(Size(4, 4), 8, &none))};
    for (const Graphic &graphic : cases) {
        QxMemoryStream stream;
        // A non-default number format is set so the test can check it is left untouched.
        stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_LITTLEENDIAN);
        EXPECT_FALSE(exportEntry(stream, graphic, nullptr, nullptr, nullptr));
        EXPECT_TRUE(stream.GetData().empty());
        EXPECT_EQ(stream.GetNumberFormatInt(), QX_NUMBERFORMAT_INT_LITTLEENDIAN);
        EXPECT_EQ(stream.GetError(), QXERRCODE_NONE);
    }
}

struct Reports {
    std::vector<uint16_t> seen;
    uint8_t answer = 0;
    // Records each percentage it is given and returns the preset answer.
    static uint8_t Callback(void *data, uint16_t percent)
    {
        auto *self = static_cast<Reports *>(data);
        self->seen.push_back(percent);
        return self->answer;
    }
};

TEST_F(XpmWriteTest, ProgressBeforeEachRowAndCancelStillFinishesTheText)
{
    // Seven rows, one pixel each, so progress is reported before each row.
    const Graphic graphic(PaletteBitmap(8, Greys(3), {{0}, {1}, {2}, {0}, {1}, {2}, {0}}));
    const std::string plain = Write(graphic);
    // Only an answer of 1 is expected to set the abort error; answers 0, 2 and 255 count as going
    // on.
    for (uint8_t answer : {0, 2, 255, 1}) {
        SCOPED_TRACE(int(answer));
        Reports reports;
        reports.answer = answer;
        QxMemoryStream stream;
        stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_LITTLEENDIAN);
        EXPECT_TRUE(exportEntry(stream, graphic, &Reports::Callback, &reports, nullptr));
        // Each value is row * 100 / 7 truncated; for example, row 3 gives 42.
        EXPECT_EQ(reports.seen, (std::vector<uint16_t>{0, 14, 28, 42, 57, 71, 85}));
        EXPECT_EQ(stream.GetErrorCode(), answer == 1 ? QXERRCODE_IO_ABORT : QXERRCODE_NONE);
        const std::vector<uint8_t> &data = stream.GetData();
        // The text must match the run without progress, even after a cancel.
        EXPECT_EQ(std::string(data.begin(), data.end()), plain);
        EXPECT_EQ(stream.GetNumberFormatInt(), QX_NUMBERFORMAT_INT_LITTLEENDIAN);
    }
}

TEST_F(XpmWriteTest, TextIsWrittenAtTheStreamPosition)
{
    QxMemoryStream stream;
    stream << "head:";
    EXPECT_TRUE(exportEntry(stream, Graphic(PaletteBitmap(1, {Color(0, 0, 0), Color(255, 255, 255)}, {{1}})), nullptr,
                            nullptr, nullptr));
    const std::vector<uint8_t> &data = stream.GetData();
    const std::string text(data.begin(), data.end());
    EXPECT_EQ(text.substr(0, 15), "head:/* XPM */\n");
    EXPECT_EQ(text.substr(text.size() - 2), "};");
}

TEST_F(XpmWriteTest, ExportsVersionAndDescription)
{
    const PVersionInfoCall version = plugin.Library().Version();
    const PDescriptionCall description = plugin.Library().Description();
    ASSERT_TRUE(version && description);
    VersionRecord *record = version();
    EXPECT_STREQ(record->update, "641");
    EXPECT_EQ(record->minor, 'z');
    EXPECT_STREQ(record->build, "7663");
    EXPECT_STREQ(record->platform, test::ExpectedPlatformTag().c_str());
    // The caller owns the returned record and deletes it.
    delete record;
    EXPECT_STREQ(description(), qxhost::ComponentDescription());
}

} // namespace
