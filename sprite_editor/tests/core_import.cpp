/*
 * Exercises the sprite editor's picture import from end to end: turning a tile rectangle and a
 * depth into an import request, placing a picture into the area by crop or scale, reducing its
 * colours to palette slots, writing tiles and palette entries into a SpriteProject, reading
 * picture files and refusing bad ones, and the dialog's settings state. A picture goes from
 * loadImportPicture through placePicture and renderImport into importPicture, which writes the
 * project. ImportSettingsState holds what the dialog shows and takes each rendering to set its
 * offset ranges and labels. The helpers build pictures with known pixels so that each expected
 * value can be worked out by hand.
 */
#include "sprite_editor/core/importcommand.h"
#include "sprite_editor/core/importsettings.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"

#include "gba/colour.h"

#include "sprite_editor/tests/support/testpictures.h"
#include "sprite_editor/tests/testfiles.h"
#include "testsupport/childrun.h"
#include "testsupport/picturefixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <climits>
#include <functional>

using namespace spritemason;

namespace {

// A picture whose every pixel tells where it came from (no pure black).
mason::Image coordinatePicture(int width, int height)
{
    // Red is 8x+8, green 8y+8 and blue always 100, so pixel (2,1) is (24,16,100). Because blue is
    // never 0, no pixel is pure black and none is taken as transparent.
    return pictureOf(width, height, [](int x, int y) { return qRgb(8 * x + 8, 8 * y + 8, 100); });
}

ImportRequest request(int first, int last, bool depth256)
{
    // Wraps makeImportRequest so a refused rectangle fails the current test but still returns a
    // default request, letting the test carry on.
    const auto made = makeImportRequest(first, last, depth256);
    EXPECT_TRUE(made) << first << ".." << last;
    return made.value_or(ImportRequest{});
}

// Twenty far-apart colours in a 20 x 1 strip repeated over 8 rows: colour i
// appears i + 1 times per row group, so counts differ.
mason::Image twentyColours()
{
    return pictureOf(40, 8, [](int x, int y) {
        // Because 40y is a multiple of 20, i is just x % 20, so every row holds colours 0 to 19
        // twice.
        const int i = (x + 40 * y) % 20;
        // The `%` binds before the `+`, so red is 40 plus (40·(i%5)) % 216. For example, i = 3
        // gives (160, 24, 176). Blue falls by 8 per index, so all twenty differ and none is black.
        return qRgb(40 + 10 * (i % 5) * 4 % 216, 24 + 48 * (i / 5), 200 - 8 * i);
    });
}

std::uint16_t colour15(QRgb rgb)
{
    // Keeps the top five bits of each channel, with red in bits 0-4, green in 5-9 and blue in
    // 10-14. White gives 0x7FFF, pure blue gives 0x7C00, and (1,2,3) gives 0.
    return static_cast<std::uint16_t>((qRed(rgb) >> 3) | ((qGreen(rgb) >> 3) << 5) | ((qBlue(rgb) >> 3) << 10));
}

} // namespace

TEST(SpriteImport, RequestSizesFromTheRectangleAndDepth)
{
    struct Case {
        int first, last;
        bool depth256;
        // A width and height of 0 mark a rectangle that makeImportRequest must refuse.
        int width, height; // 0: refused
    };
    // clang-format off
    const Case cases[] = {
        {0,  0,    false, 8,   8  },
        {0,  33,   false, 16,  16 },
        {2,  37,   true,  16,  16 },
        {0,  1023, false, 256, 256},
        {0,  1023, true,  128, 256},
        {30, 31,   true,  8,   8  },
        {1,  1,    true,  0,   0  }, // a 256-colour rectangle must start on an even column
        {0,  0,    true,  0,   0  }, // and end on an odd one
        {33, 0,    false, 0,   0  }, // last above or left of first
        {5,  36,   false, 0,   0  },
        {-1, 5,    false, 0,   0  },
        {0,  1024, false, 0,   0  },
    };
    // clang-format on
    for (const Case &c : cases) {
        // first and last index 8 x 8 blocks in a 32-wide grid, so 33 is row 1, column 1, and 1023
        // is the last block. In 256 colours two columns make one block, so {2,37} spans columns
        // 2-5 and rows 0-1, giving 16 x 16. {5,36} is refused because column 4 is left of column
        // 5.
        const auto made = makeImportRequest(c.first, c.last, c.depth256);
        // ASSERT rather than EXPECT, so the size is never read from a refused request.
        ASSERT_EQ(made.has_value(), c.width != 0) << c.first << ".." << c.last;
        if (made) {
            EXPECT_EQ(made->size(), (PixelSize{c.width, c.height})) << c.first << ".." << c.last;
        }
    }
}

TEST(SpriteImport, BlackAndWhiteInto8x8)
{
    SpriteProject project;
    const mason::Image picture
        = pictureOf(8, 8, [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    ImportSettings settings;
    settings.startIndex = 1;
    settings.colours = 15;
    const auto outcome = importPicture(project, request(0, 0, false), picture, settings);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rendering.reduction.distinct, 1);
    EXPECT_EQ(outcome->rendering.reduction.colours, std::vector<std::uint16_t>{0x7FFF});
    EXPECT_EQ(outcome->written.entries, std::vector<int>{1}); // bank 0: the selected colour is 7
    EXPECT_EQ(project.palette()[1], 0x7FFF);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // 16-colour tiles store two pixels per byte and four bytes per row, with even x in the
            // low nibble. Pixel (3,2) is the high nibble of byte 9.
            const int stored = (project.tileStore()[static_cast<std::size_t>(y * 4 + x / 2)] >> (x % 2 ? 4 : 0)) & 15;
            EXPECT_EQ(stored, (x + y) % 2 ? 1 : 0) << x << "," << y;
            // The preview expands the 15-bit colour back by a shift of three, so white shows as 31
            // << 3 = 248, not 255.
            EXPECT_EQ(outcome->rendering.preview.pixel(x, y), (x + y) % 2 ? qRgb(248, 248, 248) : qRgb(0, 0, 0));
        }
    }
    EXPECT_EQ(importSummary(*outcome), "area 8x8, picture 8x8, 1 colours, palette entries 1");
}

TEST(SpriteImport, TwentyColoursInto15SlotsAndInto255)
{
    const mason::Image picture = twentyColours();
    ImportSettings settings;
    // Twenty distinct colours into 15 slots forces merging, so the reduction must widen its radius
    // at least once.
    const ImportRendering few = renderImport(picture, {40, 8}, settings, 15);
    EXPECT_EQ(few.reduction.distinct, 20);
    EXPECT_GE(few.reduction.radius, 1); // the radius loop ran
    EXPECT_LE(few.reduction.colours.size(), 15u);

    const ImportRendering many = renderImport(picture, {40, 8}, settings, 255);
    // With 255 slots every colour fits, so nothing is merged and the radius stays 0.
    EXPECT_EQ(many.reduction.radius, 0);
    ASSERT_EQ(many.reduction.colours.size(), 20u);
    // Sorted in reverse means the colours fall from the highest 15-bit value down. With no equal
    // neighbours, that also makes them all distinct.
    EXPECT_TRUE(std::is_sorted(many.reduction.colours.rbegin(), many.reduction.colours.rend()));
    EXPECT_EQ(std::adjacent_find(many.reduction.colours.begin(), many.reduction.colours.end()),
              many.reduction.colours.end());
    // Every pixel shows its own colour in display form.
    for (int x = 0; x < 40; ++x) {
        const std::uint16_t own = colour15(picture.pixel(x, 0));
        // pixels holds a slot per pixel that indexes reduction.colours. Row 0 comes first, so x is
        // also the pixel's index.
        EXPECT_EQ(many.reduction.colours[many.pixels[static_cast<std::size_t>(x)]], own);
        EXPECT_EQ(many.preview.pixel(x, 0), gba::toArgb(own));
    }
}

TEST(SpriteImport, NearBlackIsAColourOnlyPureBlackIsTransparent)
{
    SpriteProject project;
    // A value set beforehand, so the test can see entry 1 being overwritten.
    project.setPaletteEntry(1, 0x1234);
    // (1,2,3) rounds to 15-bit 0 yet still counts as a colour; only exact (0,0,0) is transparent.
    const mason::Image picture = pictureOf(8, 8, [](int x, int) { return x < 4 ? qRgb(1, 2, 3) : qRgb(0, 0, 0); });
    const auto outcome = importPicture(project, request(0, 0, false), picture, ImportSettings{});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rendering.reduction.distinct, 1);
    EXPECT_EQ(project.palette()[1], 0x0000);
    // Byte 0 holds pixels 0 and 1. Both use the one slot, written as palette value 1 in each
    // nibble.
    EXPECT_EQ(project.tileStore()[0], 0x11); // pixels 0 and 1: value 1
    // Byte 2 holds pixels 4 and 5, which are pure black and so store 0.
    EXPECT_EQ(project.tileStore()[2], 0x00); // pixels 4 and 5: transparent
}

TEST(SpriteImport, CropPlacesEachAxis)
{
    const mason::Image picture = coordinatePicture(40, 30);
    struct Case {
        PixelSize area;
        int x, y;      // offsets asked for
        int left, top; // picture pixel at the area's top-left corner
    };
    // Y counts up from the picture's bottom: the top row is PH - Y - H, so 30 - 3 - 8 = 19. X and
    // Y ranges are 40 - 16 = 24 and 30 - 8 = 22. An area as wide as the picture ignores offsetX.
    const Case cases[] = {
        {{16, 8}, 0, 0, 0, 22},   // Y = 0: the bottom-left corner
        {{16, 8}, 5, 3, 5, 19},   // top row PH - Y - H
        {{16, 8}, 24, 22, 24, 0}, // the far corner
        {{16, 8}, 99, 99, 24, 0}, // offsets beyond the range are clamped
        {{40, 8}, 7, 0, 0, 22},   // an equal side is copied whole
    };
    for (const Case &c : cases) {
        ImportSettings settings;
        settings.offsetX = c.x;
        settings.offsetY = c.y;
        const mason::Image placed = placePicture(picture, c.area, settings);
        // Every pixel of the area is checked against the picture pixel the case's corner predicts.
        for (int y = 0; y < c.area.height; ++y)
            for (int x = 0; x < c.area.width; ++x)
                ASSERT_EQ(placed.pixel(x, y), picture.pixel(c.left + x, c.top + y))
                    << c.x << "," << c.y << " at " << x << "," << y;
    }
}

TEST(SpriteImport, SmallerPictureIsStretchedOverTheArea)
{
    // 4 x 4 into 8 x 8: each picture pixel becomes a 2 x 2 block; a 64 x 3
    // picture into 16 x 24 is cut across and stretched down.
    const mason::Image small = coordinatePicture(4, 4);
    // Both axes are smaller than the area, so each source pixel repeats as a 2 x 2 block (x / 2, y
    // / 2).
    const mason::Image placed = placePicture(small, {8, 8}, ImportSettings{});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(placed.pixel(x, y), small.pixel(x / 2, y / 2)) << x << "," << y;

    const mason::Image flat = coordinatePicture(64, 3);
    ImportSettings settings;
    settings.offsetX = 10;
    // The width is larger than the area, so it is cropped from offsetX 10. The height of 3 is
    // smaller than 24, so each source row fills 24 / 3 = 8 rows.
    const mason::Image mixed = placePicture(flat, {16, 24}, settings);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(mixed.pixel(x, y), flat.pixel(10 + x, y / 8)) << x << "," << y;
}

TEST(SpriteImport, ScaleWithAndWithoutKeepingTheAspect)
{
    // A 4:1 picture into a 64 x 32 area: 64 x 16 kept, the lower part black
    // (transparent); without keeping it, stretched over all 32 rows.
    const mason::Image wide = pictureOf(128, 32, [](int x, int y) { return qRgb(x * 2, 8 + y * 4, 77); });
    ImportSettings settings;
    settings.mode = PlacementMode::Scale;
    settings.keepAspect = true;
    // Keeping the aspect scales by the smaller of 64/128 and 32/32, giving 0.5 and a 64 x 16 image
    // at the top. Rows 16-31 stay black and map to TransparentSlot.
    const ImportRendering kept = renderImport(wide, {64, 32}, settings, 255);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t slot = kept.pixels[static_cast<std::size_t>(y * 64 + x)];
            if (y < 16)
                ASSERT_NE(slot, TransparentSlot) << x << "," << y;
            else
                ASSERT_EQ(slot, TransparentSlot) << x << "," << y;
        }
    }
    // At half scale, area pixel (5,3) samples source (10,6).
    EXPECT_EQ(placePicture(wide, {64, 32}, settings).pixel(5, 3), wide.pixel(10, 6));

    // A tall picture keeps the full height and a narrower width.
    const mason::Image tall = coordinatePicture(10, 40);
    // For a tall 10 x 40 picture the height factor 32/40 limits the scale, leaving floor(10·32/40)
    // = 8 filled columns, from 0 to 7.
    const mason::Image narrow = placePicture(tall, {64, 32}, settings);
    EXPECT_NE(narrow.pixel(7, 31), qRgb(0, 0, 0)); // floor(10 x 32 / 40) = 8 columns
    EXPECT_EQ(narrow.pixel(8, 0), qRgb(0, 0, 0));

    settings.keepAspect = false;
    // Without the aspect, x halves and y stays 1:1, so area (x,y) samples (2x, y).
    const mason::Image stretched = placePicture(wide, {64, 32}, settings);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(stretched.pixel(x, y), wide.pixel(2 * x, y)) << x << "," << y;
}

TEST(SpriteImport, TransparentPicturePixelsBecomeBlack)
{
    // Every pixel is fully transparent red except one opaque green pixel at (3,3), index 27.
    mason::Image picture = mason::Image::argb32(8, 8, qRgba(255, 0, 0, 0));
    picture.pixels[3 * 8 + 3] = qRgba(0, 255, 0, 255);
    const ImportRendering rendering = renderImport(picture, {8, 8}, ImportSettings{}, 15);
    // Alpha-0 pixels read as black, so only the green pixel counts as a colour, taking slot 0.
    EXPECT_EQ(rendering.reduction.distinct, 1);
    EXPECT_EQ(rendering.pixels[3 * 8 + 3], 0);
    EXPECT_EQ(rendering.pixels[0], TransparentSlot);
}

// A translucent pixel shows what it shows drawn over black, rounded as Qt's
// premultiplication rounds it, in both layouts of a picture: every alpha
// against channels from 0 to 255, cut 1:1 into an area of its size.
TEST(SpriteImport, TranslucentPixelsShowWhatTheyShowOverBlack)
{
    mason::Image argb = mason::Image::argb32(256, 4);
    // In the indexed picture the index equals the column, and palette entry n has alpha n, so each
    // row sweeps the same 256 alphas as the ARGB rows.
    mason::Image indexed = mason::Image::indexed8(256, 4, {});
    const int channels[4][3] = {{255, 255, 255}, {128, 1, 77}, {3, 200, 254}, {0, 129, 64}};
    for (int y = 0; y < 4; ++y) {
        for (int alpha = 0; alpha < 256; ++alpha) {
            const QRgb colour = qRgba(channels[y][0], channels[y][1], channels[y][2], alpha);
            argb.pixels[static_cast<std::size_t>(y * 256 + alpha)] = colour;
            indexed.indices[static_cast<std::size_t>(y * 256 + alpha)] = static_cast<std::uint8_t>(alpha);
        }
    }
    for (int alpha = 0; alpha < 256; ++alpha)
        indexed.colours.push_back(qRgba(alpha, 255 - alpha, (alpha * 7) % 256, alpha));
    for (const mason::Image *picture : {&argb, &indexed}) {
        SCOPED_TRACE(picture->indexed() ? "indexed" : "argb32");
        // Qt's premultiplied conversion gives the oracle: channels scaled by alpha, which equals
        // the pixel drawn over black.
        const QImage oracle = qtImage(*picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const mason::Image placed = placePicture(*picture, {256, 4}, ImportSettings{});
        ASSERT_EQ(placed.width, 256);
        for (int y = 0; y < 4; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(oracle.constScanLine(y));
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(placed.pixel(x, y), row[x] | 0xFF000000u) << x << "," << y;
        }
    }
}

// Areas outside the grid's size give an empty placement and rendering
// rather than a picture of any size asked for.
TEST(SpriteImport, AreasOutsideTheGridAreEmpty)
{
    const mason::Image picture = coordinatePicture(8, 8);
    // A zero or negative side, a side over 256 and a very tall area must all yield a null
    // placement and an empty rendering with no distinct colours.
    for (const PixelSize area : {PixelSize{0, 8}, PixelSize{8, -1}, PixelSize{257, 8}, PixelSize{8, 1 << 20}}) {
        SCOPED_TRACE(::testing::Message() << area.width << "x" << area.height);
        EXPECT_TRUE(placePicture(picture, area, ImportSettings{}).isNull());
        const ImportRendering rendering = renderImport(picture, area, ImportSettings{}, 15);
        EXPECT_TRUE(rendering.pixels.empty());
        EXPECT_EQ(rendering.reduction.distinct, 0);
    }
    // 256 x 256, the full grid, is still accepted and filled.
    EXPECT_EQ(placePicture(picture, {256, 256}, ImportSettings{}).pixels.size(), 256u * 256u);
}

TEST(SpriteImport, SixteenColourImportMovesOwnersToTheSelectedBank)
{
    SpriteProject project;
    // 66 is row 2, column 2, so sprite 0 covers rows 1-2 and columns 1-2.
    project.CreateSprite(33, 33 + 33); // 0: 16x16 at row 1, column 1, bank 0
    project.CreateSprite(200, 200);    // 1: 8x8 outside the area
    // Selected colour 83 = 5·16 + 3, which is bank 5, entry 3.
    project.SelectColour(5 * 16 + 3);  // bank 5
    int colourChanges = 0;
    // Counts colour-change notifications, so the test can check that the import causes exactly
    // one.
    project.subscribe([&] { ++colourChanges; }, {});
    const mason::Image picture = twentyColours();
    ImportSettings settings;
    settings.startIndex = 4;
    // In a 16-entry bank, starting at 4 leaves 16 - 4 = 12 entries, so 15 is cut to 12.
    settings.colours = 15; // clamped to 12
    // Rows 0-1, columns 0-1: covers only one block of sprite 0.
    const auto outcome = importPicture(project, request(0, 33, false), picture, settings);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(project.entry(0).paletteBank, 5);
    EXPECT_EQ(project.entry(1).paletteBank, 0);
    EXPECT_EQ(outcome->written.rebanked, std::vector<int>{0});
    EXPECT_EQ(outcome->written.use.count, 12);
    ASSERT_FALSE(outcome->written.entries.empty());
    for (std::size_t k = 0; k < outcome->written.entries.size(); ++k) {
        // Bank 5 begins at entry 80, so slot k is written to 80 + 4 + k.
        EXPECT_EQ(outcome->written.entries[k], 80 + 4 + static_cast<int>(k));
        EXPECT_EQ(project.palette()[static_cast<std::size_t>(80 + 4 + k)], outcome->rendering.reduction.colours[k]);
    }
    // SelectColour ran once more so that every display follows.
    EXPECT_EQ(colourChanges, 1);
    // The selection is set again to its same value, 83, which is what raises the single
    // notification.
    EXPECT_EQ(project.selectedColour(), 83);
}

TEST(SpriteImport, TwoHundredFiftySixColoursAcrossBlockPairs)
{
    SpriteProject project;
    project.setCreationDepth256(true);
    // A 256-colour sprite over columns 2-5 and rows 0-1 (37 = row 1, column 5), matching the
    // request below.
    ASSERT_EQ(project.CreateSprite(2, 2 + 35), SpriteProject::CreateResult::Created); // 16x16 at column 2
    const mason::Image picture = twentyColours();
    ImportSettings settings;
    settings.startIndex = 200;
    // From entry 200 there are 256 - 200 = 56 entries, so 255 is cut to 56.
    settings.colours = 255; // clamped to 56
    const auto outcome = importPicture(project, request(2, 37, true), picture, settings);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rendering.area, (PixelSize{16, 16}));
    EXPECT_EQ(outcome->written.use.count, 56);
    // 256-colour sprites use no bank, so none is moved.
    EXPECT_TRUE(outcome->written.rebanked.empty());
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t slot = outcome->rendering.pixels[static_cast<std::size_t>(y * 16 + x)];
            // A stored 256-colour pixel is the start index plus the slot, and transparent pixels
            // store 0.
            ASSERT_EQ(project.spritePixelIndex(0, x, y), slot == TransparentSlot ? 0 : 200 + slot) << x << "," << y;
        }
    }
}

TEST(SpriteImport, FewerSlotsThanColoursLeaveTheRestOfThePaletteUnchanged)
{
    SpriteProject project;
    const SpriteProject::Palette before = project.palette();
    // Two opaque colours fit easily in the default count, so only two entries are written.
    const mason::Image picture = pictureOf(8, 8, [](int x, int) { return x < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); });
    const auto outcome = importPicture(project, request(0, 0, false), picture, ImportSettings{});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->written.entries, (std::vector<int>{1, 2}));
    for (int i = 0; i < PaletteSize; ++i) {
        if (i != 1 && i != 2) {
            EXPECT_EQ(project.palette()[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << i;
        }
    }
    // Colours are written highest first. Blue (0,0,255) is 0x7C00, above red's 0x001F, so blue
    // takes entry 1.
    EXPECT_EQ(project.palette()[1], 0x7C00); // blue is the higher 15-bit value
    EXPECT_EQ(project.palette()[2], 0x001F);
}

// Start indices and counts as typed, in or out of range: the write stays in
// the palette and, in 16 colours, in the selected bank; no pixel value
// reaches past the entries written.
TEST(SpriteImport, StartAndCountOutOfRangeNeverWriteOutsideThePaletteOrBank)
{
    struct Case {
        bool depth256;
        int start, colours;
        int usedStart, usedCount;
    };
    // In 16 colours the start is clamped to 1-15 and the count to 1 through 16 - start. For
    // example, {20,3} becomes start 15 and count 1, and {10,0} raises the count to 1. In 256
    // colours the start is 1-255 and the count 1 through 256 - start, so {250,20} gives 6.
    const Case cases[] = {
        {false, -5, 15, 1, 15},
        {false, 0, 99, 1, 15},
        {false, 15, 15, 15, 1},
        {false, 20, 3, 15, 1},
        {false, INT_MIN, INT_MAX, 1, 15},
        {false, INT_MAX, INT_MIN, 15, 1},
        {false, 10, 0, 10, 1},
        {true, -1, 255, 1, 255},
        {true, 0, 300, 1, 255},
        {true, 255, 9, 255, 1},
        {true, 300, 300, 255, 1},
        {true, 250, 20, 250, 6},
    };
    const mason::Image picture = twentyColours();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depth256 << " " << c.start << " " << c.colours);
        SpriteProject project;
        project.setCreationDepth256(c.depth256);
        // Colour 0x93 is bank 9, entry 3, so a 16-colour write must stay within 0x90-0x9F.
        project.SelectColour(0x93); // bank 9
        const SpriteProject::Palette before = project.palette();
        ImportSettings settings;
        settings.startIndex = c.start;
        settings.colours = c.colours;
        const auto outcome = importPicture(project, request(0, 33, c.depth256), picture, settings);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->written.use.start, c.usedStart);
        EXPECT_EQ(outcome->written.use.count, c.usedCount);
        // The lowest entry that may change is the bank base plus the start in 16 colours, or the
        // start itself in 256.
        const int lowest = c.depth256 ? c.usedStart : 0x90 | c.usedStart;
        const int highest = c.depth256 ? 255 : 0x9F;
        for (int i = 0; i < PaletteSize; ++i) {
            if (i < lowest || i > highest) {
                EXPECT_EQ(project.palette()[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << i;
            }
        }
        for (std::uint8_t slot : outcome->rendering.pixels)
            ASSERT_TRUE(slot == TransparentSlot || slot < c.usedCount);
    }
}

TEST(SpriteImport, AnotherDepthOrNoPictureChangesNothing)
{
    SpriteProject project;
    const QByteArray before(reinterpret_cast<const char *>(project.tileStore().data()), TileStoreBytes);
    // A valid 256-colour request against a project whose creation depth is 16 colours is refused.
    EXPECT_FALSE(importPicture(project, request(0, 1, true), twentyColours(), ImportSettings{}));
    EXPECT_FALSE(importPicture(project, request(0, 0, false), mason::Image(), ImportSettings{}));
    // A picture whose pixels are not all there is no picture either.
    mason::Image cut = twentyColours();
    // A pixel buffer shorter than width × height is treated like no picture at all.
    cut.pixels.resize(cut.pixels.size() / 2);
    EXPECT_FALSE(importPicture(project, request(0, 0, false), cut, ImportSettings{}));
    // The tile store is compared byte for byte, to show that none of the three refusals wrote
    // anything.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(project.tileStore().data()), TileStoreBytes), before);
}

TEST(SpriteImport, ReadingPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mason::Image picture = twentyColours();
    for (const char *format : {"bmp", "png", "jpg"})
        ASSERT_TRUE(qtImage(picture).save(dir.filePath(QStringLiteral("p.") + format), format)) << format;
    // Qt writes no GIF: a 2 x 1 picture, black then red.
    ASSERT_TRUE(writeAll(dir.filePath("p.gif"),
                         QByteArray::fromHex("47494638396102000100800000ff00000000002c0000"
                                             "0000020001000002020c0a003b")));
    ASSERT_TRUE(writeAll(dir.filePath("notes.txt"), "This is not a picture.\nJust text.\n"));
    // Qt can write and read PPM, yet the import must still refuse it.
    ASSERT_TRUE(qtImage(picture).save(dir.filePath("p.ppm"), "ppm"));

    for (const char *name : {"p.bmp", "p.png", "p.jpg"}) {
        const PictureRead read = loadImportPicture(dir.filePath(name).toStdString());
        EXPECT_EQ(read.fault, PictureFault::None) << name << " " << read.reason;
        EXPECT_EQ(read.picture.width, 40) << name;
        EXPECT_EQ(read.picture.height, 8) << name;
    }
    const mason::Image bmp = loadImportPicture(dir.filePath("p.bmp").toStdString()).picture;
    // BMP keeps pixels exactly, so it must match the source. JPEG is lossy, so only its size is
    // checked above.
    EXPECT_TRUE(samePixels(bmp, picture));
    const PictureRead gif = loadImportPicture(dir.filePath("p.gif").toStdString());
    ASSERT_EQ(gif.picture.width, 2) << gif.reason;
    ASSERT_EQ(gif.picture.height, 1);
    // The hand-built GIF checks the reader handles a format Qt is not asked to write here.
    EXPECT_EQ(gif.picture.pixel(1, 0), qRgb(255, 0, 0));

    struct Refusal {
        const char *name;
        PictureFault fault;
        const char *title;
    };
    const Refusal refusals[] = {
        {"notes.txt", PictureFault::Format, "File Format Error"},
        {"p.ppm", PictureFault::Format, "File Format Error"}, // Qt reads it, but the import takes four types
        {"missing.bmp", PictureFault::File, "File Error"},
    };
    for (const Refusal &r : refusals) {
        const QString path = dir.filePath(r.name);
        const PictureRead read = loadImportPicture(path.toStdString());
        EXPECT_EQ(read.fault, r.fault) << r.name;
        EXPECT_TRUE(read.picture.isNull()) << r.name;
        EXPECT_FALSE(read.reason.empty()) << r.name;
        const Message message = pictureFaultMessage(read.fault, path);
        EXPECT_EQ(message.title, r.title);
        // The message uses a CRLF break before "file path:" and names the full path.
        EXPECT_EQ(message.text, "Unable to Import from\r\nfile path:" + path);
        EXPECT_EQ(message.icon, MessageIcon::Warning);
        EXPECT_EQ(message.modality, MessageModality::Application);
    }
}

// Pictures that cost more than they show, or cannot be read without waiting:
// the first half of a BMP, GIF, JPEG or PNG is refused as cut short, not
// filled in with black; the PNG bombs (400 compressed text chunks of 5 MiB,
// 10 GiB of zero image data) end at once in little memory; a FIFO is refused
// without waiting for a writer. Each read runs in a child process of its own
// that is killed after a minute, and its peak memory is measured.
TEST(SpriteImport, CostlyCutShortAndSpecialPicturesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage noise = testsupport::noisePicture();
    // Keeps the first half of the encoded bytes, cutting the data off partway.
    auto half = [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); };
    // A FIFO named like a PNG. Opening it for reading would block until a writer appears, so it
    // must be refused before it is opened for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);
    struct Case {
        QString name;
        QByteArray bytes; // null: the file is there already
        QString reason;   // empty: the 8 x 8 pixels or a refusal of one line
    };
    const Case cases[] = {
        {"half.bmp", half(testsupport::encodedWithQt(noise, "bmp")), " is cut short"},
        {"half.gif", half(testsupport::gifPicture(noise)), " is cut short"},
        {"half.jpg", half(testsupport::encodedWithQt(noise, "jpeg")), " is cut short"},
        {"half.png", half(testsupport::encodedWithQt(noise, "png")), " is cut short"},
        {"text.png", testsupport::textBombPng(400), {}},
        {"zeros.png", testsupport::imageDataBombPng(10), {}},
        {"fifo.png", {}, " is not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = dir.filePath(c.name);
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(writeAll(path, c.bytes));
        }
        // Each read runs in its own child process killed after 60 seconds. The child's returned
        // bytes arrive as run.report, and its peak memory as run.peakKiB.
        const testsupport::ChildRun run = testsupport::runInChild(
            [&path] {
                const PictureRead read = loadImportPicture(path.toStdString());
                if (read.fault == PictureFault::None)
                    return QByteArray("decoded ") + QByteArray::number(read.picture.width) + 'x'
                        + QByteArray::number(read.picture.height);
                return QByteArray::fromStdString(read.reason);
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        // Limits of 256 MiB and ten seconds show the bombs end early instead of inflating their
        // data.
        EXPECT_LT(run.peakKiB, 256 * 1024);
        EXPECT_LT(run.seconds, 10.0);
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(run.report), path + c.reason);
        } else {
            // For the bombs either outcome passes: a normal 8 x 8 decode, or a refusal reason on
            // one line.
            EXPECT_TRUE(run.report == "decoded 8x8" || (!run.report.isEmpty() && !run.report.contains('\n')))
                << run.report.constData();
        }
    }
}

// Headers declaring 30000 x 30000 pixels with almost nothing behind them:
// refused from the header, before any decoding, with the size named.
TEST(SpriteImport, AHugeDeclaredPictureIsRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 54-byte BMP file and info header, little-endian. Offset 2 is the file size, 10 the pixel
    // offset, 14 the info header size, 18 the width, 22 the height (negative for top-down), 26 the
    // planes and 28 the bits per pixel.
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + 64);
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, static_cast<quint32>(-30000)); // top-down
    bmp[26] = 1;
    bmp[28] = 24;
    // Only 64 data bytes follow, far fewer than 30000 × 30000 × 3, so the size must be refused
    // from the header alone.
    ASSERT_TRUE(writeAll(dir.filePath("huge.bmp"), bmp + QByteArray(64, '\x7f')));
    // A PNG signature, an IHDR chunk declaring 30000 x 30000 and a short IDAT.
    ASSERT_TRUE(writeAll(dir.filePath("huge.png"),
                         QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200007530000075300802000000e9456fed"
                                             "0000000c49444154789c6360a03d00000064000186643c35")));
    for (const char *name : {"huge.bmp", "huge.png"}) {
        const PictureRead read = loadImportPicture(dir.filePath(name).toStdString());
        EXPECT_EQ(read.fault, PictureFault::Format) << name;
        // The reason must name the declared size as "30000x30000".
        EXPECT_NE(read.reason.find("30000x30000"), std::string::npos) << name << ": " << read.reason;
    }
}

TEST(ImportSettingsState, StartsAsTheDialogOpens)
{
    for (bool depth256 : {false, true}) {
        // Before any picture is rendered, both offset ranges are 0..0 and the image labels read
        // "unknown".
        const ImportSettingsState state(depth256, {64, 32});
        const int largest = depth256 ? 255 : 15;
        EXPECT_EQ(state.mode(), PlacementMode::Crop);
        EXPECT_FALSE(state.keepAspectEnabled());
        EXPECT_TRUE(state.offsetsEnabled());
        EXPECT_EQ(state.offsetX(), 0);
        EXPECT_EQ(state.xRange(), (SpinRange{0, 0}));
        EXPECT_EQ(state.yRange(), (SpinRange{0, 0}));
        EXPECT_EQ(state.startIndex(), 1);
        EXPECT_EQ(state.startRange(), (SpinRange{1, largest}));
        EXPECT_EQ(state.colours(), largest);
        EXPECT_EQ(state.coloursRange(), (SpinRange{1, largest}));
        EXPECT_EQ(state.previewColours(), largest);
        EXPECT_EQ(state.areaLabel(), "Import Area Size: 64x32");
        EXPECT_EQ(state.imageSizeLabel(), "Image Size: unknown");
        EXPECT_EQ(state.imageColoursLabel(), "Image colours: unknown");
    }
}

TEST(ImportSettingsState, StartIndexLimitsTheColourCount)
{
    struct Case {
        bool depth256;
        std::optional<int> typed;
        int start, colours, coloursMaximum;
    };
    // The typed start is clamped to 1 through the largest entry, and the count becomes largest + 1
    // - start. For example, 4 gives 12 and 100 gives 156. No value counts as the minimum, 1.
    const Case cases[] = {
        {false, 15, 15, 1, 1},  {false, 20, 15, 1, 1},   {false, 4, 4, 12, 12},
        {false, -3, 1, 15, 15}, {false, 0, 1, 15, 15},   {false, std::nullopt, 1, 15, 15},
        {true, 255, 255, 1, 1}, {true, 1000, 255, 1, 1}, {true, 100, 100, 156, 156},
        {true, 0, 1, 255, 255},
    };
    for (const Case &c : cases) {
        ImportSettingsState state(c.depth256, {8, 8});
        const bool rerender = state.startEdited(c.typed);
        EXPECT_EQ(state.startIndex(), c.start) << c.typed.value_or(-999);
        EXPECT_EQ(state.colours(), c.colours) << c.typed.value_or(-999);
        EXPECT_EQ(state.previewColours(), c.colours);
        EXPECT_EQ(state.coloursRange(), (SpinRange{1, c.coloursMaximum})) << c.typed.value_or(-999);
        // Re-rendering is asked for only when the count differs from its starting value.
        EXPECT_EQ(rerender, c.colours != (c.depth256 ? 255 : 15));
    }

    // A smaller start does not raise the count again; the spin's range does.
    ImportSettingsState state(false, {8, 8});
    // Spinning the start to 14 leaves 16 - 14 = 2 colours.
    state.startSpun(14);
    EXPECT_EQ(state.colours(), 2);
    state.startSpun(3);
    // Lowering the start back to 3 widens the count's range to 13 but keeps the count at 2.
    EXPECT_EQ(state.colours(), 2);
    EXPECT_EQ(state.coloursRange(), (SpinRange{1, 13}));
    // 16 is out of range for 16 colours, so it is ignored, returns false and keeps start 3.
    EXPECT_FALSE(state.startSpun(16));
    EXPECT_EQ(state.startIndex(), 3);
    // Typed counts are clamped and re-render, so Import writes what is shown.
    EXPECT_TRUE(state.coloursEdited(40));
    EXPECT_EQ(state.colours(), 13);
    EXPECT_EQ(state.previewColours(), 13);
    EXPECT_TRUE(state.coloursEdited(std::nullopt));
    EXPECT_EQ(state.colours(), 1);
    EXPECT_TRUE(state.coloursSpun(5));
    EXPECT_EQ(state.settings().colours, 5);
    EXPECT_EQ(state.settings().startIndex, 3);
}

TEST(ImportSettingsState, OffsetsFollowThePictureAndTheMode)
{
    ImportSettingsState state(false, {16, 8});
    state.offsetXEdited(5);
    // Offsets are clamped to their range, which is 0..0 until a rendering arrives.
    EXPECT_EQ(state.offsetX(), 0); // range 0..0 before a rendering

    const mason::Image picture = coordinatePicture(40, 30);
    state.rendered(renderImport(picture, {16, 8}, state.settings(), state.previewColours()));
    // The ranges are the picture size minus the area: 40 - 16 = 24 and 30 - 8 = 22.
    EXPECT_EQ(state.xRange(), (SpinRange{0, 24}));
    EXPECT_EQ(state.yRange(), (SpinRange{0, 22}));
    EXPECT_EQ(state.imageSizeLabel(), "Image Size: 40x30");
    // All 128 pixels of the 16 x 8 crop differ, hence 128 colours.
    EXPECT_EQ(state.imageColoursLabel(), "Image colours: 128");

    EXPECT_TRUE(state.offsetXEdited(30));
    EXPECT_EQ(state.offsetX(), 24);
    EXPECT_TRUE(state.offsetYSpun(7));
    // Clearing the field resets the offset to 0, and the next line sets it to 7 again.
    EXPECT_TRUE(state.offsetYEdited(std::nullopt));
    EXPECT_EQ(state.offsetY(), 0);
    state.offsetYSpun(7);

    // Scale mode disables the offsets and enables keep-aspect. Switching back to crop keeps the
    // offsets as they were, 24 and 7.
    EXPECT_TRUE(state.scale());
    EXPECT_FALSE(state.offsetsEnabled());
    EXPECT_TRUE(state.keepAspectEnabled());
    EXPECT_TRUE(state.setKeepAspect(true));
    EXPECT_EQ(state.settings().mode, PlacementMode::Scale);
    EXPECT_TRUE(state.settings().keepAspect);
    EXPECT_TRUE(state.crop());
    EXPECT_TRUE(state.offsetsEnabled());
    EXPECT_FALSE(state.keepAspectEnabled());
    EXPECT_EQ(state.settings().offsetX, 24);
    EXPECT_EQ(state.settings().offsetY, 7);

    // A smaller picture shrinks the ranges and the offsets with them.
    state.rendered(renderImport(coordinatePicture(20, 10), {16, 8}, state.settings(), 15));
    EXPECT_EQ(state.offsetX(), 4);
    EXPECT_EQ(state.offsetY(), 2);
}

TEST(SpriteImport, FileRequestAndLabels)
{
    // Five filters with BMP as the default extension. The fourth filter is not checked here.
    const FileRequest request = pictureFileRequest();
    EXPECT_EQ(request.defaultExtension, "bmp");
    ASSERT_EQ(request.filters.size(), 5u);
    EXPECT_EQ(request.filters[0].description, "Windows Bitmap (*.bmp)");
    EXPECT_EQ(request.filters[1].description, "JPeg (*.jpeg,*.jpg)");
    EXPECT_EQ(request.filters[1].patterns, (QStringList{"*.jpeg", "*.jpg"}));
    EXPECT_EQ(request.filters[2].description, "GIF (*.gif)");
    EXPECT_EQ(request.filters[4].description, "All Files (*.*)");
    EXPECT_EQ(imageSizeText(QSize(100, 50)), "Image Size: 100x50");
    EXPECT_EQ(imageColoursText(20), "Image colours: 20");
}
