/*
 * Checks background conversion end to end. Pictures are cut into tiles, converted with different
 * options, decoded back with a test decoder and compared pixel by pixel with the inputs reduced to
 * 15-bit colour. Small helpers build the inputs, check the round trip and build options from a
 * captureless lambda. Other tests cover how each deduplication mode shrinks the tile set, which
 * palette bank a tile takes, using a fixed palette, the limits that must fail with exact messages,
 * empty input, and that two runs give equal bytes.
 */
#include "testsupport/gbapictures.h"

#include "common/text.h"
#include "gba/convert.h"
#include "gba/palette.h"
#include "gba/tests/gbatests.h"
#include "testsupport/gbadecode.h"

#include <gtest/gtest.h>

namespace {

using mason::argb;
using mason::Image;
using testsupport::setPixel;

// Inputs are named input0.png, input1.png and so on, which the error messages in the tests below
// depend on.
std::vector<gba::BackgroundInput> inputsOf(const std::vector<Image> &images)
{
    std::vector<gba::BackgroundInput> inputs;
    for (std::size_t i = 0; i < images.size(); ++i) {
        mason::Error error;
        // `{}` is the default transparency. If cutting fails, the test is marked failed but an
        // empty picture is still pushed, so input i still lines up with image i.
        std::optional<gba::TiledPicture> picture = gba::cutTiles(images[i], {}, true, &error);
        EXPECT_TRUE(picture) << error;
        inputs.push_back({mason::concat("input", i, ".png"), picture ? std::move(*picture) : gba::TiledPicture{}});
    }
    return inputs;
}

// Decodes map i of a conversion and compares it with the input picture.
void expectPicturesBack(const std::vector<Image> &images, const gba::Background &background,
                        const gba::BackgroundOptions &options)
{
    ASSERT_EQ(background.maps.size(), images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "input " << i);
        testsupport::GbaScreen screen;
        // Map sizes are given in tiles, so each picture must be a multiple of 8 pixels a side.
        screen.columns = images[i].width / 8;
        screen.rows = images[i].height / 8;
        // An affine map is always decoded at 8bpp and never in screenblocks, whatever bpp the
        // options hold. A regular map uses screenblocks only when the conversion chose them for
        // that input.
        screen.bpp = options.layout == gba::LayoutChoice::Affine ? 8 : options.bpp;
        screen.affine = options.layout == gba::LayoutChoice::Affine;
        screen.screenblocks = !screen.affine && background.layouts[i] == gba::Layout::Screenblocks;
        screen.tileBase = options.tileBase;
        // At 4bpp bank n starts at palette entry n * 16, so firstBank 5 decodes from entry 80. At
        // 8bpp the palette starts at entry 0.
        screen.paletteBase = screen.bpp == 4 ? options.firstBank * 16 : 0;
        mason::Error error;
        const std::optional<Image> decoded = testsupport::decodeGbaBackground(background.tiles, background.palette,
                                                                              background.maps[i], screen, &error);
        ASSERT_TRUE(decoded) << error;
        // Compares with the input reduced to 15 bits, because the console keeps only five bits per
        // channel; an empty difference text means every pixel matches.
        EXPECT_EQ(testsupport::pixelDifferences(*decoded, testsupport::reducedTo15Bits(images[i])), "");
    }
}

// Starts from default options so that each case states only what it changes. The lambdas passed in
// capture nothing, which lets them convert to this function pointer.
gba::BackgroundOptions optionsWith(void (*change)(gba::BackgroundOptions &))
{
    gba::BackgroundOptions options;
    change(options);
    return options;
}

TEST(ConvertBackground, DecodesBackToEveryPixel)
{
    using testsupport::repeatedTilesPicture;
    struct Case {
        const char *name;
        std::vector<Image> images;
        gba::BackgroundOptions options;
        std::vector<gba::Layout> layouts;
    };
    // Shared by the first case and the tile base case, so the same picture is checked with and
    // without an offset, a blank first tile and a different bank.
    const Image square = repeatedTilesPicture(32, 32, 3, 40, 12, 1);
    // The expected layouts follow the picture size: 256 or 512 pixels a side gives screenblocks,
    // and any other size, or an explicit Flat choice, gives flat. Affine output has no regular
    // layouts, hence the empty list.
    const Case cases[] = {
        {"4bpp flips, 3 banks, 256x256 screenblocks", {square}, {}, {gba::Layout::Screenblocks}},
        {"4bpp 240x160 flat", {repeatedTilesPicture(30, 20, 2, 30, 15, 2)}, {}, {gba::Layout::Flat}},
        {"4bpp 512x512 screenblocks", {repeatedTilesPicture(64, 64, 5, 200, 9, 3)}, {}, {gba::Layout::Screenblocks}},
        {"512x256 and 256x512 sharing tiles",
         {repeatedTilesPicture(64, 32, 4, 60, 10, 4), repeatedTilesPicture(32, 64, 4, 60, 10, 4)},
         {},
         {gba::Layout::Screenblocks, gba::Layout::Screenblocks}},
        {"512x512 laid out flat",
         {repeatedTilesPicture(64, 64, 2, 50, 8, 5)},
         optionsWith([](gba::BackgroundOptions &o) { o.layout = gba::LayoutChoice::Flat; }),
         {gba::Layout::Flat}},
        {"8bpp",
         {repeatedTilesPicture(32, 32, 16, 90, 15, 6)},
         optionsWith([](gba::BackgroundOptions &o) { o.bpp = 8; }),
         {gba::Layout::Screenblocks}},
        {"affine 128",
         {repeatedTilesPicture(16, 16, 4, 30, 15, 7)},
         optionsWith([](gba::BackgroundOptions &o) {
             o.bpp = 8;
             o.layout = gba::LayoutChoice::Affine;
         }),
         {}},
        {"tile base, blank first, first bank",
         {square},
         optionsWith([](gba::BackgroundOptions &o) {
             o.tileBase = 300;
             o.blankFirst = true;
             o.firstBank = 5;
             // With firstBank 5, at most 11 banks fit before bank 15, the console's last.
             o.banks = 11;
         }),
         {gba::Layout::Screenblocks}},
        {"no deduplication",
         {repeatedTilesPicture(16, 16, 2, 10, 6, 8)},
         optionsWith([](gba::BackgroundOptions &o) { o.dedup = gba::DedupMode::None; }),
         {gba::Layout::Flat}},
        {"exact copies only",
         {square},
         optionsWith([](gba::BackgroundOptions &o) { o.dedup = gba::DedupMode::Exact; }),
         {gba::Layout::Screenblocks}},
        {"three inputs, one tile set",
         {repeatedTilesPicture(8, 8, 3, 20, 12, 9), repeatedTilesPicture(8, 4, 3, 20, 12, 10),
          repeatedTilesPicture(4, 8, 3, 20, 12, 11)},
         {},
         {gba::Layout::Flat, gba::Layout::Flat, gba::Layout::Flat}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<gba::Background> background = gba::convertBackground(inputsOf(c.images), c.options, &error);
        ASSERT_TRUE(background) << error;
        EXPECT_EQ(background->layouts, c.layouts);
        expectPicturesBack(c.images, *background, c.options);
        // A blank first tile must be 32 zero bytes, one 8 x 8 tile at four bits a pixel.
        if (c.options.blankFirst) {
            ASSERT_GE(background->tiles.size(), 32u);
            EXPECT_EQ(mason::Bytes(background->tiles.begin(), background->tiles.begin() + 32), mason::Bytes(32, 0));
        }
    }
}

TEST(ConvertBackground, FlipsShrinkTheTileSet)
{
    const std::vector<gba::BackgroundInput> inputs
        = inputsOf({testsupport::repeatedTilesPicture(32, 32, 2, 20, 15, 21)});
    std::vector<int> counts;
    // The counts are stored in the order None, Exact, Flips, which the indexes checked below rely
    // on.
    for (const gba::DedupMode mode : {gba::DedupMode::None, gba::DedupMode::Exact, gba::DedupMode::Flips}) {
        gba::BackgroundOptions options;
        options.dedup = mode;
        const std::optional<gba::Background> background = gba::convertBackground(inputs, options, nullptr);
        ASSERT_TRUE(background);
        counts.push_back(background->tilesAfter);
        // The picture is 32 x 32 tiles, so all 1024 are counted before deduplication in every
        // mode.
        EXPECT_EQ(background->tilesBefore, 1024);
    }
    // Without deduplication every tile is kept.
    EXPECT_EQ(counts[0], 1024);
    EXPECT_LE(counts[1], 80); // 20 tiles in four orientations
    // Allowing flips can only shrink the set further, down to the 20 tile shapes.
    EXPECT_LE(counts[2], 20);
}

// A tile whose colours two banks hold takes the bank in which it is a tile
// already stored. Tiles, left to right: S (left half c1, right half c2); T1
// with c1..c13, e, f; T2 with e, f, d1..d13; T3 (left half e, right half f).
// Colours rank by first appearance, so bank P of T1 holds e, f in slots 14
// and 15 and bank Q of T2 in slots 1 and 2: T3 drawn from Q is S's tile,
// drawn from P (where it would go first) a new one.
TEST(ConvertBackground, TileTakesTheBankThatMatchesAStoredTile)
{
    std::vector<mason::Argb> c;
    std::vector<mason::Argb> d;
    for (int i = 0; i < 13; ++i) {
        c.push_back(argb(8 * i, 0, 0));
        d.push_back(argb(0, 8 * i, 8));
    }
    const mason::Argb e = argb(255, 255, 0);
    const mason::Argb f = argb(255, 0, 255);
    Image image = Image::argb32(32, 8);
    for (int i = 0; i < 64; ++i) {
        const int x = i % 8;
        const int y = i / 8;
        setPixel(image, x, y, x < 4 ? c[0] : c[1]);
        // T1: pixels 0-12 take c[0]..c[12], pixel 13 e, pixel 14 f and the rest c[0], giving 15
        // colours, a full 4bpp bank.
        setPixel(image, 8 + x, y, i < 13 ? c[static_cast<std::size_t>(i)] : i == 13 ? e : i == 14 ? f : c[0]);
        // T2: pixel 0 e, pixel 1 f, pixels 2-14 d[0]..d[12] and the rest d[0], also 15 colours, so
        // T1 and T2 need two banks.
        setPixel(image, 16 + x, y, i == 0 ? e : i == 1 ? f : i < 15 ? d[static_cast<std::size_t>(i - 2)] : d[0]);
        setPixel(image, 24 + x, y, x < 4 ? e : f);
    }
    const gba::BackgroundOptions options;
    mason::Error error;
    const std::optional<gba::Background> background = gba::convertBackground(inputsOf({image}), options, &error);
    ASSERT_TRUE(background) << error;
    EXPECT_EQ(background->banksUsed, 2);
    EXPECT_EQ(background->tilesAfter, 3);
    // T3's screen entry names S's tile (0) in the second bank.
    EXPECT_EQ(background->maps[0][6], 0x00);
    EXPECT_EQ(background->maps[0][7], 0x10);
    expectPicturesBack({image}, *background, options);
}

TEST(ConvertBackground, FixedPaletteIsUsedAsGiven)
{
    const Image image = testsupport::repeatedTilesPicture(16, 16, 3, 30, 12, 31);
    const std::optional<gba::Background> first = gba::convertBackground(inputsOf({image}), {}, nullptr);
    ASSERT_TRUE(first);
    // A second picture drawn from the same colours, converted with the first
    // one's palette.
    const Image other = testsupport::repeatedTilesPicture(8, 8, 3, 30, 12, 31);
    gba::BackgroundOptions options;
    options.palette = gba::decodePalette(first->palette, nullptr);
    ASSERT_TRUE(options.palette);
    mason::Error error;
    const std::optional<gba::Background> second = gba::convertBackground(inputsOf({other}), options, &error);
    ASSERT_TRUE(second) << error;
    // A fixed palette comes back byte for byte, with no reordering.
    EXPECT_EQ(second->palette, first->palette);
    expectPicturesBack({other}, *second, options);
}

TEST(ConvertBackground, LimitsAreErrors)
{
    // Wraps optionsWith so the cases can pass their option changes through a short name.
    auto withOptions = [](void (*change)(gba::BackgroundOptions &)) { return optionsWith(change); };
    Image sixteen = Image::argb32(16, 8, argb(0, 255, 0));
    for (int i = 0; i < 16; ++i)
        setPixel(sixteen, 8 + i % 8, i / 8, argb(i * 16, 255, 0));
    Image colours256 = Image::argb32(128, 16);
    for (int i = 0; i < 128 * 16; ++i)
        setPixel(colours256, i % 128, i / 128, argb((i % 256) * 8 % 256, (i % 256) / 32 * 8, 0));
    Image colours255 = colours256;
    // Colour 0 (at every other row's first pixel) becomes colour 1.
    for (int y = 0; y < 16; y += 2)
        setPixel(colours255, 0, y, colours255.pixel(1, 0));
    Image missing = testsupport::repeatedTilesPicture(4, 4, 1, 4, 6, 41);
    // argb(1, 254, 1) reduces to 15-bit 0x03E0, a colour that the plain picture of the same
    // arguments lacks.
    setPixel(missing, 13, 9, argb(1, 254, 1));
    struct Case {
        const char *name;
        Image image;
        gba::BackgroundOptions options;
        // A message only has to appear somewhere in the error text, so cases can leave out the
        // parts that vary.
        const char *message; // empty: the conversion succeeds
    };
    const Case cases[] = {
        {"1024 distinct tiles", testsupport::distinctTilesPicture(1024, 32), {}, ""},
        {"256 distinct tiles, affine", testsupport::distinctTilesPicture(256, 32, 32),
         withOptions([](gba::BackgroundOptions &o) {
             o.bpp = 8;
             o.layout = gba::LayoutChoice::Affine;
         }),
         ""},
        {"1025 distinct tiles",
         testsupport::distinctTilesPicture(1025, 41),
         {},
         "1025 distinct tiles, more than the 1024 that a regular background can use"},
        {"1024 tiles from base 1", testsupport::distinctTilesPicture(1024, 32),
         withOptions([](gba::BackgroundOptions &o) { o.tileBase = 1; }),
         "1024 tiles from tile base 1 reach index 1024, past the 1023"},
        {"affine 257 tiles", testsupport::distinctTilesPicture(257, 32, 32), withOptions([](gba::BackgroundOptions &o) {
             o.bpp = 8;
             o.layout = gba::LayoutChoice::Affine;
         }),
         "257 distinct tiles, more than the 256 that an affine background can use"},
        {"affine not square", testsupport::distinctTilesPicture(4, 4), withOptions([](gba::BackgroundOptions &o) {
             o.bpp = 8;
             o.layout = gba::LayoutChoice::Affine;
         }),
         "input0.png is 32x8 pixels; an affine background is square"},
        {"screenblocks of a 240x160 picture", testsupport::repeatedTilesPicture(30, 20, 1, 3, 3, 5),
         withOptions([](gba::BackgroundOptions &o) { o.layout = gba::LayoutChoice::Screenblocks; }),
         "input0.png is 240x160 pixels; screenblocks take 256 or 512 pixels a side"},
        {"16 colours in a tile", sixteen, {}, "input0.png at (8, 0): the tile has 16 colours, more than the 15"},
        {"3 banks where 2 are allowed", testsupport::hiddenBankPicture(3, 8, 8, 14, 15, 3),
         withOptions([](gba::BackgroundOptions &o) { o.banks = 2; }),
         "the tiles need 3 palette banks, more than the 2 allowed"},
        {"17 full banks",
         testsupport::hiddenBankPicture(17, 17, 1, 15, 15, 4),
         {},
         "the tiles need 17 palette banks, more than the 16 allowed"},
        {"256 colours at 8bpp", colours256, withOptions([](gba::BackgroundOptions &o) { o.bpp = 8; }),
         "the inputs have 256 colours, more than the 255 of an 8bpp palette"},
        {"255 colours at 8bpp", colours255, withOptions([](gba::BackgroundOptions &o) { o.bpp = 8; }), ""},
        {"a depth of 5", sixteen, withOptions([](gba::BackgroundOptions &o) { o.bpp = 5; }),
         "the depth must be 4 or 8 bits a pixel"},
        {"affine at 4bpp", testsupport::distinctTilesPicture(4, 16, 16),
         withOptions([](gba::BackgroundOptions &o) { o.layout = gba::LayoutChoice::Affine; }),
         "affine backgrounds are 8 bits a pixel"},
        {"a fixed palette past bank 15", missing, withOptions([](gba::BackgroundOptions &o) {
             // 20 colours need two banks, so starting at bank 15 would reach bank 16.
             o.palette = std::vector<gba::Colour>(20, 0x001F);
             o.firstBank = 15;
         }),
         "the palette's 2 banks from bank 15 pass the last bank, 15"},
        {"a colour not in the fixed palette", missing, withOptions([](gba::BackgroundOptions &o) {
             // The palette comes from the same picture without the added pixel, so only the colour
             // at (13, 9) is missing from it.
             o.palette = gba::decodePalette(
                 gba::convertBackground(inputsOf({testsupport::repeatedTilesPicture(4, 4, 1, 4, 6, 41)}), {}, nullptr)
                     ->palette,
                 nullptr);
         }),
         "input0.png at (13, 9): the colour 0x03e0 (BGR555) is not in the palette"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mason::Error error;
        const std::optional<gba::Background> background
            = gba::convertBackground(inputsOf({c.image}), c.options, &error);
        // The first character is checked, so an empty string marks a case that must succeed.
        if (*c.message == '\0') {
            EXPECT_TRUE(background) << error;
        } else {
            EXPECT_FALSE(background);
            EXPECT_TRUE(gbatests::contains(error, c.message));
        }
    }
}

TEST(ConvertBackground, NoInputsAndEmptyInputsAreErrors)
{
    mason::Error error;
    // Each failing call overwrites `error`, so each expected message is checked right after its
    // own call.
    EXPECT_FALSE(gba::convertBackground({}, {}, &error));
    EXPECT_EQ(error, "no input");
    EXPECT_FALSE(gba::convertBackground({{"empty.png", gba::TiledPicture{}}}, {}, &error));
    EXPECT_EQ(error, "empty.png has no tiles");
    // A null error pointer must still give a plain empty result.
    EXPECT_FALSE(gba::convertBackground({}, {}, nullptr));
}

TEST(ConvertBackground, SameInputsGiveTheSameBytes)
{
    const std::vector<gba::BackgroundInput> inputs
        = inputsOf({testsupport::repeatedTilesPicture(32, 32, 6, 100, 12, 51),
                    testsupport::repeatedTilesPicture(32, 32, 6, 100, 12, 52)});
    // Both runs use the same inputs, so any difference in tiles, palette or maps would mean the
    // output depends on something besides the inputs and options.
    const std::optional<gba::Background> a = gba::convertBackground(inputs, {}, nullptr);
    const std::optional<gba::Background> b = gba::convertBackground(inputs, {}, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tiles, b->tiles);
    EXPECT_EQ(a->palette, b->palette);
    EXPECT_EQ(a->maps, b->maps);
}

} // namespace
