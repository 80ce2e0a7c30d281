/*
 * Tests reduceColours, which chooses at most slotCount colours from a histogram of 15-bit colours
 * and maps every colour to a slot. It is compared with LiteralReduceColours on seeded random
 * histograms, and hand-built cases check slot order, ties, the radius limit and an empty
 * histogram. makeHistogram builds every random histogram from its case's seed, so each named case
 * is reproducible.
 */
#include "sprite_editor/core/colourreduction.h"

#include "sprite_editor/tests/literalreduction.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace spritemason;
using spritemason::testing::LiteralReduceColours;

namespace {

int colourOf(int red, int green, int blue)
{
    // Five bits per component with red lowest, so (31, 31, 31) is 31 + 992 + 31744 = 32767, the
    // top of the colour space.
    return red + 32 * green + 1024 * blue;
}

enum class Spread {
    Anywhere,  // colours anywhere in the cube
    Clustered, // around a few centres, as in a photograph
    Corners,   // near the eight corners: too far apart for radius 30
};

struct HistogramCase {
    const char *name;
    unsigned seed;
    int colours;            // distinct colours wanted
    int slotCount;          // N
    std::uint32_t maxCount; // counts 1..maxCount; 1 makes every count a tie
    Spread spread;
};

ColourHistogram makeHistogram(const HistogramCase &c)
{
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<std::uint32_t> count(1, c.maxCount);
    std::uniform_int_distribution<int> component(0, 31);
    // The standard deviation is 2.5 around a centre; the cast truncates toward zero before the
    // value is clamped to 0..31.
    std::normal_distribution<double> near(0.0, 2.5);
    std::uniform_int_distribution<int> corner(0, 7);
    std::uniform_int_distribution<int> offset(0, 3);
    int centres[6][3];
    for (auto &centre : centres)
        for (int &value : centre)
            value = component(random);

    ColourHistogram histogram{};
    std::set<int> used;
    // Draws until c.colours distinct colours exist. A colour drawn again keeps its first count, so
    // the number of distinct colours is exact while the number of draws depends on the seed.
    while (static_cast<int>(used.size()) < c.colours) {
        int rgb[3];
        if (c.spread == Spread::Anywhere) {
            for (int &value : rgb)
                value = component(random);
        } else if (c.spread == Spread::Clustered) {
            // random() % 6 uses the generator's raw output, so the choice of centre also follows
            // from the seed.
            const auto &centre = centres[random() % 6];
            for (int i = 0; i < 3; ++i)
                rgb[i] = std::clamp(centre[i] + static_cast<int>(near(random)), 0, 31);
        } else {
            const int which = corner(random);
            for (int i = 0; i < 3; ++i)
                rgb[i] = (which >> i) & 1 ? 31 - offset(random) : offset(random);
        }
        const int colour = colourOf(rgb[0], rgb[1], rgb[2]);
        if (used.insert(colour).second)
            histogram[static_cast<std::size_t>(colour)] = count(random);
    }
    return histogram;
}

void expectSameReduction(const ColourReduction &fast, const ColourReduction &literal)
{
    EXPECT_EQ(fast.distinct, literal.distinct);
    EXPECT_EQ(fast.radius, literal.radius);
    EXPECT_EQ(fast.colours, literal.colours);
    int mismatches = 0;
    // Counts mismatches over the whole map instead of asserting each entry, so a failing case
    // reports one number rather than thousands of lines.
    for (int colour = 0; colour < ColourSpaceSize; ++colour)
        mismatches += fast.map[static_cast<std::size_t>(colour)] != literal.map[static_cast<std::size_t>(colour)];
    EXPECT_EQ(mismatches, 0);
}

} // namespace

// The fast reduction against the plain one: sizes from a handful of colours to
// the whole cube, slot counts from 1 to 255, tied counts, and colours so far
// apart that radius 30 still leaves some unassigned.
TEST(ColourReduction, FastEqualsLiteralSlotForSlotAndEntryForEntry)
{
    const HistogramCase cases[] = {
        {"few colours, many slotCount", 1, 5, 15, 100, Spread::Anywhere},
        {"exactly N colours", 2, 15, 15, 100, Spread::Anywhere},
        {"one more than N", 3, 16, 15, 100, Spread::Anywhere},
        {"20 into 15", 4, 20, 15, 1000, Spread::Anywhere},
        {"20 into 255", 5, 20, 255, 1000, Spread::Anywhere},
        {"300 into 255", 6, 300, 255, 1000, Spread::Anywhere},
        {"300 into 255, all tied", 7, 300, 255, 1, Spread::Anywhere},
        {"2000 into 15, counts 1..3", 8, 2000, 15, 3, Spread::Anywhere},
        {"photo-like 4096 into 255", 9, 4096, 255, 50, Spread::Clustered},
        {"photo-like 1500 into 15", 10, 1500, 15, 20, Spread::Clustered},
        {"clustered into 1", 11, 200, 1, 10, Spread::Clustered},
        {"corners into 2", 12, 60, 2, 10, Spread::Corners},
        {"corners into 7, tied", 13, 100, 7, 1, Spread::Corners},
        {"anywhere into 3", 14, 500, 3, 100, Spread::Anywhere},
        {"anywhere into 1", 15, 50, 1, 5, Spread::Anywhere},
        {"whole cube into 255", 16, 32768, 255, 1, Spread::Anywhere},
        {"whole cube into 64", 17, 32768, 64, 1000, Spread::Anywhere},
        {"anywhere 5000 into 100", 18, 5000, 100, 7, Spread::Anywhere},
    };
    for (const HistogramCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ColourHistogram histogram = makeHistogram(c);
        // Both reductions get the same histogram and slot count, and every field and map entry
        // must agree.
        expectSameReduction(reduceColours(histogram, c.slotCount), LiteralReduceColours(histogram, c.slotCount));
    }
}

// The far-apart table rows really do exhaust radius 30 and leave colours on
// slot 0; otherwise the comparison above would not cover that path.
TEST(ColourReduction, ColoursLeftAfterRadius30KeepSlot0)
{
    ColourHistogram histogram{};
    // Eight corners, most frequent first: (31,31,31), then (0,0,0) ...
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 1 sets red, 2 green and 4 blue. Counts 10 to 17 rise with the corner number, so (31,
        // 31, 31) at 17 is the most frequent, then (0, 31, 31) at 16 and (31, 0, 31) at 15.
        const int colour = colourOf(corner & 1 ? 31 : 0, corner & 2 ? 31 : 0, corner & 4 ? 31 : 0);
        histogram[static_cast<std::size_t>(colour)] = 10 + static_cast<std::uint32_t>(corner);
    }
    const ColourReduction reduction = reduceColours(histogram, 3);
    EXPECT_EQ(reduction.distinct, 8);
    EXPECT_EQ(reduction.radius, MaxReductionRadius);
    ASSERT_EQ(reduction.colours.size(), 3u);
    EXPECT_EQ(reduction.colours[0], colourOf(31, 31, 31));
    EXPECT_EQ(reduction.colours[1], colourOf(0, 31, 31));
    EXPECT_EQ(reduction.colours[2], colourOf(31, 0, 31));
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(0, 31, 31))], 1);
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(31, 0, 31))], 2);
    // Each remaining corner is 31 steps below every chosen colour on some component, beyond radius
    // 30, so it keeps slot 0.
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(0, 0, 0))], 0);
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(31, 31, 0))], 0);
    expectSameReduction(reduction, LiteralReduceColours(histogram, 3));
}

TEST(ColourReduction, NoMoreColoursThanSlotsGoInDescendingOrder)
{
    ColourHistogram histogram{};
    const int present[] = {5, 40, 1000, 32767, 0, 777};
    for (int colour : present)
        histogram[static_cast<std::size_t>(colour)] = static_cast<std::uint32_t>(colour % 7 + 1);
    // Six colours fit into 255 slots, so nothing is merged and the radius stays 0.
    const ColourReduction reduction = reduceColours(histogram, 255);
    EXPECT_EQ(reduction.distinct, 6);
    EXPECT_EQ(reduction.radius, 0);
    // Slots follow descending colour value, not count: 1000 has the highest count, 7, yet 32767,
    // with count 1, comes first.
    EXPECT_EQ(reduction.colours, (std::vector<std::uint16_t>{32767, 1000, 777, 40, 5, 0}));
    // map holds slot indices: 40 is fourth, slot 3, and 0 is last, slot 5.
    EXPECT_EQ(reduction.map[40], 3);
    EXPECT_EQ(reduction.map[0], 5);
}

TEST(ColourReduction, TiesGoToTheHigherColourAndTheBoxIsLopsided)
{
    // Radius 1 reaches one step below each component and none above: the
    // chosen colour (higher of two tied ones) takes its lower neighbour.
    ColourHistogram histogram{};
    // Red 10 and red 9 tie at count 5; red 11 has 4.
    histogram[static_cast<std::size_t>(colourOf(10, 10, 10))] = 5;
    histogram[static_cast<std::size_t>(colourOf(9, 10, 10))] = 5;
    histogram[static_cast<std::size_t>(colourOf(11, 10, 10))] = 4;
    const ColourReduction reduction = reduceColours(histogram, 2);
    // Three colours into two slots needs one merge, which radius 1 already reaches.
    EXPECT_EQ(reduction.radius, 1);
    EXPECT_EQ(reduction.colours,
              (std::vector<std::uint16_t>{static_cast<std::uint16_t>(colourOf(10, 10, 10)),
                                          static_cast<std::uint16_t>(colourOf(11, 10, 10))}));
    // (9, 10, 10) is one step below the chosen red 10 and joins slot 0; (11, 10, 10) is one step
    // above, outside the box, so it takes slot 1 itself.
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(9, 10, 10))], 0);
    EXPECT_EQ(reduction.map[static_cast<std::size_t>(colourOf(11, 10, 10))], 1);
}

TEST(ColourReduction, AnEmptyHistogramFillsNoSlot)
{
    const ColourHistogram histogram{};
    const ColourReduction reduction = reduceColours(histogram, 15);
    // With no colour present, none is counted and no slot is filled.
    EXPECT_EQ(reduction.distinct, 0);
    EXPECT_TRUE(reduction.colours.empty());
}
