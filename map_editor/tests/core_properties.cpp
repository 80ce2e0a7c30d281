/*
 * Tests the map size rules of the properties dialog and the New and Properties commands. The rules
 * are free functions between a map's last cell index and its size in pixels, where index n means
 * (n + 1) * 8 pixels. They cover preset matching, parsing typed numbers, rounding down to
 * multiples of 8, limits, and which field is reported as invalid first. The command tests use
 * `EditorTest`, queue answers in `dialogs.propertiesAnswers`, and read back the requests the
 * editor made. An empty answer queue acts as Cancel.
 */
#include "map_editor/tests/editor_fixture.h"

#include "map_editor/core/propertiesrules.h"

#include <gtest/gtest.h>

using namespace tilemason;

// Last index 31 is 256 pixels, so 31 and 63 combine into the four presets and any other pair is
// Custom. `customPixelText(36)` is (36 + 1) * 8 = 296.
TEST(PropertiesRules, PresetsAndCustom)
{
    struct Case {
        int maxX, maxY;
        SizeOption option;
    };
    const Case cases[] = {
        {31, 31, SizeOption::Size256x256}, {63, 31, SizeOption::Size512x256}, {31, 63, SizeOption::Size256x512},
        {63, 63, SizeOption::Size512x512}, {36, 24, SizeOption::Custom},      {31, 32, SizeOption::Custom},
    };
    for (const Case &c : cases)
        EXPECT_EQ(optionForSize(static_cast<Integer>(c.maxX), static_cast<Integer>(c.maxY)), c.option)
            << c.maxX << "," << c.maxY;
    EXPECT_STREQ(sizePresets()[1].caption, "512x256");
    EXPECT_EQ(customPixelText(36), "296");
    EXPECT_EQ(customPixelText(24), "200");
}

// Surrounding spaces, a sign, a bare decimal point and an exponent are accepted. Empty text, inner
// spaces, trailing letters, inf, nan, hex and a value too large for a double (1e999) are refused.
TEST(PropertiesRules, NumericTexts)
{
    struct Case {
        const char *text;
        bool numeric;
        double value;
    };
    const Case cases[] = {
        {"300", true, 300},  {" 200 ", true, 200}, {"+12.9", true, 12.9}, {"-8", true, -8},
        {"1e3", true, 1000}, {".5", true, 0.5},    {"7.", true, 7},       {"", false, 0},
        {"  ", false, 0},    {"abc", false, 0},    {"12abc", false, 0},   {"1 2", false, 0},
        {"inf", false, 0},   {"nan", false, 0},    {"0x10", false, 0},    {"1e999", false, 0},
    };
    for (const Case &c : cases) {
        const std::optional<double> value = numericValue(c.text);
        EXPECT_EQ(value.has_value(), c.numeric) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
        }
    }
}

// Numbers round down to a multiple of 8, so 300 → 296, 12.9 → 8, 7 → 0, and -5 → -8. Non-numeric
// text, and 1e30, are shown as typed.
TEST(PropertiesRules, FocusLossRoundsDownToMultiplesOfEight)
{
    struct Case {
        const char *typed;
        const char *shown;
    };
    const Case cases[] = {
        {"300", "296"}, {"200", "200"}, {"100", "96"},  {"12.9", "8"}, {"12", "8"},
        {"7", "0"},     {"-5", "-8"},   {"abc", "abc"}, {"", ""},      {"1e30", "1e30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundedCustomText(c.typed), c.shown) << c.typed;
}

// The last index is floor(pixels / 8) - 1, so 296 and 300 both give 36, and 8191 gives 1022. Pixel
// counts below 8, from 8192 up, or not numeric give no index.
TEST(PropertiesRules, CustomLastIndexAndLimits)
{
    struct Case {
        const char *text;
        int lastIndex;
    }; // -2: refused
    const Case cases[] = {
        {"296", 36},  {"300", 36}, {"200", 24}, {"12", 0},   {"8", 0},    {"8184", 1022}, {"8191", 1022},
        {"8192", -2}, {"7", -2},   {"0", -2},   {"-64", -2}, {"1e9", -2}, {"abc", -2},
    };
    for (const Case &c : cases) {
        const std::optional<Integer> index = customLastIndex(c.text);
        EXPECT_EQ(index ? *index : -2, c.lastIndex) << c.text;
    }
}

// No problem text means both sizes pass. The width is checked first, so two bad fields report the
// width. Out-of-range values (100000 wide, 4 high) read as invalid.
TEST(PropertiesRules, ValidateInfoReportsWidthFirst)
{
    struct Case {
        const char *width, *height, *problem;
    };
    const Case cases[] = {
        {"300", "200", ""},
        {"abc", "200", "Invalid map width."},
        {"abc", "xyz", "Invalid map width."},
        {"300", "", "Invalid map height."},
        {"100000", "200", "Invalid map width."}, // beyond the grid limit: reported like an invalid number
        {"256", "4", "Invalid map height."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(customSizeProblem(c.width, c.height).value_or(""), c.problem) << c.width << " " << c.height;
}

using PropertiesCommands = tilemason::testing::EditorTest;

// The request carries the current name and size. The answer's 36 x 24 last indices make a 37 x 25
// grid with every cell cleared, and the name goes into the window title.
TEST_F(PropertiesCommands, NewTakesTheAnsweredSizeAndNameAndMakesTheGridAnew)
{
    d.grid(3, 3).Tile = 9;
    dialogs.propertiesAnswers.push_back(MapPropertiesAnswer{"field", 36, 24});
    editor.NewMap();
    ASSERT_EQ(dialogs.propertiesRequests.size(), 1u);
    const MapPropertiesRequest &request = dialogs.propertiesRequests[0];
    EXPECT_EQ(request.opening, PropertiesOpening::ByNew);
    EXPECT_EQ(request.mapName, "New");
    EXPECT_EQ(request.maxX, 31);
    EXPECT_EQ(d.MaxX(), 36);
    EXPECT_EQ(d.MaxY(), 24);
    EXPECT_EQ(d.grid.columns(), 37);
    EXPECT_EQ(d.grid.rows(), 25);
    EXPECT_EQ(d.grid(3, 3).Tile, 0);
    EXPECT_EQ(d.MapName, "field");
    EXPECT_EQ(editor.title, "Tilemason - field");
}

// Cancel still clears the cells, but the 32 x 32 size and the name "New" stay.
TEST_F(PropertiesCommands, CancelledNewClearsTheMapAndKeepsSizeAndName)
{
    d.grid(3, 3).Tile = 9;
    editor.NewMap(); // no answer queued: Cancel
    EXPECT_EQ(dialogs.propertiesRequests.size(), 1u);
    EXPECT_EQ(d.MaxX(), 31);
    EXPECT_EQ(d.grid.columns(), 32);
    EXPECT_EQ(d.grid(3, 3).Tile, 0);
    EXPECT_EQ(d.MapName, "New");
}

// The properties answer renames the map, and the cells stay as they were.
TEST_F(PropertiesCommands, PropertiesTakesOnlyTheName)
{
    d.grid(3, 3).Tile = 9;
    dialogs.propertiesAnswers.push_back(MapPropertiesAnswer{"renamed", 31, 31});
    editor.showProperties();
    ASSERT_EQ(dialogs.propertiesRequests.size(), 1u);
    EXPECT_EQ(dialogs.propertiesRequests[0].opening, PropertiesOpening::ByProperties);
    EXPECT_EQ(d.MapName, "renamed");
    EXPECT_EQ(editor.title, "Tilemason - renamed");
    EXPECT_EQ(d.grid(3, 3).Tile, 9);
    editor.showProperties(); // Cancel changes nothing
    EXPECT_EQ(d.MapName, "renamed");
}
