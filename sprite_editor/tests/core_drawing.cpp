/*
 * Checks the drawing helpers of the sprite editor's core by reading back pixels and numbers. It
 * covers mapping points to palette entries, drawing the palette grid with its frame and button
 * markers, swatch borders, when the colour trackbars are enabled, edit-zoom geometry and hit
 * testing, and the centred view of the current sprite. Each test builds a fresh SpriteProject and
 * sets its state through project calls. It then compares what the drawing code returns with the
 * startup palette through entryColour.
 */
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"

#include "gba/colour.h"

#include <gtest/gtest.h>

using namespace spritemason;

namespace {

// Frame and marker colours the grid and swatches are expected to use. The cases below tie Green to
// the left button, Blue to the middle, LightBlue to the right, and White to the selected entry or
// active button.
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Green = qRgb(0x00, 0xFF, 0x00);
constexpr QRgb Blue = qRgb(0x00, 0x00, 0xFF);
constexpr QRgb LightBlue = qRgb(0xA0, 0xA0, 0xFF);

QRgb pixel(const QImage &image, int x, int y)
{
    // Forces the alpha byte to opaque, so RGB32 pixels and qRgb constants compare equal whatever
    // the image keeps in its top byte.
    return image.pixel(x, y) | 0xFF000000u;
}

QRgb entryColour(int entry)
{
    // The expected screen colour of a palette entry in an untouched project: the startup GBA
    // colour converted to ARGB.
    return gba::toArgb(startupColours()[static_cast<std::size_t>(entry)]);
}

} // namespace

TEST(PaletteGrid, EntryUnderAPoint)
{
    // Each row is x, y and the expected entry. Cells are 7 wide and 4 tall, 16 to a row, so (20,
    // 9) gives column 2 and row 2, which is 2 * 16 + 2 = 34. Points past the grid clamp to 15, and
    // a negative coordinate lands in column or row 15, so (0, -1) gives 240.
    const int cases[][3] = {
        {0, 0, 0},      {6, 3, 0},       {7, 0, 1},   {0, 4, 16},   {20, 9, 34},
        {113, 65, 255}, {500, 500, 255}, {-1, 0, 15}, {0, -1, 240}, {-5, -5, 255},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paletteEntryAt(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(PaletteGrid, WorkingGridDrawsFrameMarkersAndCellsInOrder)
{
    SpriteProject project;
    project.SelectColour(7); // left 7 (also selected), middle 1, right 2
    // The grid is 2 + 16 * 7 + 1 = 115 wide and 2 + 16 * 4 + 1 = 67 tall, with 7 by 4 slots
    // starting at offset 2. The last probe, (2 + 7 * 15, 2 + 4 * 15), therefore falls inside cell
    // 255.
    const QImage grid = paletteGridImage(project, true);
    ASSERT_EQ(grid.size(), QSize(115, 67));
    struct Probe {
        int x, y;
        QRgb colour;
        const char *what;
    } probes[] = {
        {0, 0, Green, "frame"},
        {114, 66, Green, "frame, far corner"},
        {1, 1, Black, "inside the frame, no marker"},
        {4, 3, entryColour(0), "cell 0"},
        {8, 1, Blue, "middle button: rim around entry 1"},
        {15, 3, Blue, "middle button: right edge"},
        {10, 3, entryColour(1), "cell 1"},
        {18, 1, LightBlue, "right button: top edge of entry 2"},
        {18, 5, LightBlue, "right button: bottom edge"},
        {18, 3, entryColour(2), "cell 2"},
        {51, 1, White, "selected entry 7: white rim"},
        {50, 2, White, "selected entry 7: left rim"},
        {53, 1, Green, "left button: notch in the top edge"},
        {50, 3, Green, "left button: notch in the left edge"},
        {53, 3, entryColour(7), "cell 7"},
        {2 + 7 * 15, 2 + 4 * 15, entryColour(255), "cell 255"},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(pixel(grid, p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

TEST(PaletteGrid, StartupGridHasNoMarkersAndKeepsTheStartupColours)
{
    SpriteProject project;
    project.SelectColour(5);
    project.SetSelectedBlue(31);
    // Passing false asks for the startup grid: no frame and no markers. The blue change to entry 5
    // is also ignored, while the working grid drawn next does show it.
    const QImage grid = paletteGridImage(project, false);
    EXPECT_EQ(pixel(grid, 0, 0), Black);
    EXPECT_EQ(pixel(grid, 36, 1), Black) << "no marker around entry 5";
    EXPECT_EQ(pixel(grid, 38, 3), entryColour(5));
    EXPECT_NE(pixel(paletteGridImage(project, true), 38, 3), entryColour(5));
}

TEST(Swatches, BorderFollowsTheActiveButton)
{
    SpriteProject project;
    project.SelectColour(7);
    // Button 0 is active at start, so its border is white and the other two show their button
    // colours. After button 2 becomes active the roles swap, and the left swatch shows green.
    EXPECT_EQ(swatchLookFor(project, 0).border, White);
    EXPECT_EQ(swatchLookFor(project, 1).border, Blue);
    EXPECT_EQ(swatchLookFor(project, 2).border, LightBlue);
    project.setActiveButton(2);
    project.SelectColour(paletteEntryAt(20, 9)); // the right button picks entry 34
    EXPECT_EQ(project.buttonColour(2), 34);
    EXPECT_EQ(swatchLookFor(project, 0).border, Green);
    EXPECT_EQ(swatchLookFor(project, 2).border, White);
    EXPECT_EQ(swatchLookFor(project, 2).fill, entryColour(34));

    // A 13 by 16 swatch gets a one-pixel border on every edge with the fill inside; both are
    // checked near opposite corners.
    QImage swatch(13, 16, QImage::Format_RGB32);
    drawSwatch(swatch, swatchLookFor(project, 1));
    EXPECT_EQ(pixel(swatch, 0, 0), Blue);
    EXPECT_EQ(pixel(swatch, 12, 15), Blue);
    EXPECT_EQ(pixel(swatch, 1, 1), entryColour(project.buttonColour(1)));
    EXPECT_EQ(pixel(swatch, 11, 14), entryColour(project.buttonColour(1)));
}

TEST(Trackbars, TransparentBankEntriesAreNotEditedInSixteenColours)
{
    SpriteProject project;
    const struct {
        int colour;
        bool depth256;
        bool enabled;
    } cases[] = {{16, false, false}, {17, false, true}, {0, false, false}, {16, true, true}, {7, false, true}};
    for (const auto &c : cases) {
        project.setCreationDepth256(c.depth256);
        project.SelectColour(c.colour);
        EXPECT_EQ(trackbarsEnabled(project), c.enabled) << c.colour << " " << c.depth256;
    }
}

TEST(EditZoom, CellSizeAndOriginForEachSize)
{
    // Every case fits the sprite into a 288-pixel square. The cell is 288 divided by the larger
    // side, rounded down, and the drawing is centred. For example, 64x32 gives cell 4 and a
    // 256x128 drawing, so the origin is ((288 - 256) / 2, (288 - 128) / 2) = (16, 80).
    const int cases[][5] = {
        // width, height, cell, x0, y0
        {8, 8, 36, 0, 0},    {16, 32, 9, 72, 0},  {8, 32, 9, 108, 0}, {64, 32, 4, 16, 80},
        {32, 64, 4, 80, 16}, {64, 64, 4, 16, 16}, {32, 8, 9, 0, 108}, {16, 16, 18, 0, 0},
    };
    for (const auto &c : cases) {
        const EditZoom zoom = editZoomFor(c[0], c[1]);
        EXPECT_EQ(zoom.cell, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(zoom.x0, c[3]) << c[0] << "x" << c[1];
        EXPECT_EQ(zoom.y0, c[4]) << c[0] << "x" << c[1];
    }
}

TEST(EditZoom, PixelUnderAPoint)
{
    SpriteInfo info;
    info.valid = true;
    info.width = 16;
    info.height = 32;
    // A 16x32 sprite has cell 9 and origin (72, 0), so the column is (x - 72) / 9. That puts 80 in
    // column 0 and 81 in column 1. x = 216 gives column 16 and y = 288 gives row 32, both past the
    // sprite, and any x below 72 misses.
    const struct {
        int x, y;
        int column, row; // -1: outside
    } cases[] = {
        {72, 0, 0, 0},   {80, 8, 0, 0},   {81, 9, 1, 1},    {215, 287, 15, 31},
        {71, 5, -1, -1}, {68, 5, -1, -1}, {216, 5, -1, -1}, {100, 288, -1, -1},
    };
    for (const auto &c : cases) {
        const auto hit = editPixelAt(info, {c.x, c.y});
        if (c.column < 0) {
            EXPECT_FALSE(hit) << c.x << "," << c.y;
        } else {
            ASSERT_TRUE(hit) << c.x << "," << c.y;
            EXPECT_EQ(*hit, QPoint(c.column, c.row)) << c.x << "," << c.y;
        }
    }
    // A default SpriteInfo is not valid, so no point hits.
    EXPECT_FALSE(editPixelAt(SpriteInfo{}, {100, 100}));
}

TEST(CurrentSpriteView, SelectedSpriteIsCentredOnBlack)
{
    SpriteProject project;
    // With no sprite selected the 64x64 view is all black.
    EXPECT_EQ(pixel(currentSpriteImage(project), 32, 32), Black);
    project.SelectColour(0x30);   // bank 3
    project.CreateSprite(10, 11); // 16x8 at block 10
    project.SetSpritePixel(project.selectedSprite(), 0, 0, 4);
    project.SetSpritePixel(project.selectedSprite(), 15, 7, 15);
    const QImage view = currentSpriteImage(project);
    ASSERT_EQ(view.size(), QSize(64, 64));
    // The 16x8 sprite is centred at ((64 - 16) / 2, (64 - 8) / 2) = (24, 28), so its far pixel
    // (15, 7) lands at (39, 35). The pixel value 4 in bank 3 shows entry 0x30 + 4.
    EXPECT_EQ(pixel(view, 24, 28), entryColour(0x34));
    EXPECT_EQ(pixel(view, 39, 35), entryColour(0x3F));
    EXPECT_EQ(pixel(view, 25, 28), entryColour(0)) << "nibble 0 in bank 3 shows entry 0";
    // One pixel outside the sprite on either side stays black.
    EXPECT_EQ(pixel(view, 23, 28), Black);
    EXPECT_EQ(pixel(view, 40, 35), Black);
}
