#include "gba/colour.h"

#include <gtest/gtest.h>

namespace {

using mason::argb;

// One table of the console's colours: a 24-bit colour, the BGR555 value it
// becomes, its five-bit channels and the colour shown for that value.
TEST(Colour, TwentyFourBitsToBgr555AndBack)
{
    struct Case {
        mason::Argb rgb;
        gba::Colour colour;
        int red, green, blue;
        mason::Argb shown;
    };
    const Case cases[] = {
        {argb(255, 0, 0), 0x001F, 31, 0, 0, argb(248, 0, 0)},
        {argb(0, 255, 0), 0x03E0, 0, 31, 0, argb(0, 248, 0)},
        {argb(0, 0, 255), 0x7C00, 0, 0, 31, argb(0, 0, 248)},
        {argb(7, 7, 7), 0x0000, 0, 0, 0, argb(0, 0, 0)},
        {argb(8, 16, 24), 0x0C41, 1, 2, 3, argb(8, 16, 24)},
        {argb(255, 128, 8), 0x061F, 31, 16, 1, argb(248, 128, 8)},
        {argb(255, 255, 255), 0x7FFF, 31, 31, 31, argb(248, 248, 248)},
        // Alpha is no part of the colour.
        {argb(200, 100, 50, 0), 0x1999, 25, 12, 6, argb(200, 96, 48)},
        {0x00123456u, 0x28C2, 2, 6, 10, argb(16, 48, 80)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
        EXPECT_EQ(gba::toColour(c.rgb), c.colour);
        EXPECT_EQ(gba::red(c.colour), c.red);
        EXPECT_EQ(gba::green(c.colour), c.green);
        EXPECT_EQ(gba::blue(c.colour), c.blue);
        EXPECT_EQ(gba::colourOf(c.red, c.green, c.blue), c.colour);
        EXPECT_EQ(gba::toArgb(c.colour), c.shown);
        // What the console shows becomes the same colour again.
        EXPECT_EQ(gba::toColour(gba::toArgb(c.colour)), c.colour);
    }
}

TEST(Colour, EveryValueSurvivesTheRoundTrip)
{
    for (int value = 0; value < 0x8000; ++value) {
        const auto colour = static_cast<gba::Colour>(value);
        ASSERT_EQ(gba::toColour(gba::toArgb(colour)), colour) << value;
        ASSERT_EQ(gba::colourOf(gba::red(colour), gba::green(colour), gba::blue(colour)), colour) << value;
    }
}

TEST(Colour, MessagesNameColoursInFourHexadecimalDigits)
{
    const std::pair<gba::Colour, const char *> cases[]
        = {{0x0000, "0x0000"}, {0x03E0, "0x03e0"}, {0x7FFF, "0x7fff"}, {0x1A2B, "0x1a2b"}, {0x8000, "0x8000"}};
    for (const auto &[colour, text] : cases)
        EXPECT_EQ(gba::colourText(colour), text);
}

} // namespace
