/*
 * Drives AreaView through a fixture whose callbacks record the modes, status text, redrawn
 * rectangles and imports the area reports, then checks the pixels painted, the status line, the
 * modes requested and the project changes made. The tests cover the select, edit, create and
 * import views, the cached image behind incremental drawing, how right clicks and double clicks
 * confirm a creation or import, and the dialog questions that follow a refused rectangle. Screen
 * coordinates follow from 9-pixel cells: one grid line, then eight interior pixels.
 */
#include "sprite_editor/core/areaview.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"

#include "gba/colour.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace spritemason;

namespace {

// The area with a project, scripted dialogs and a window stand-in that
// enters the modes the area asks for and keeps the last status text.
struct AreaFixture {
    SpriteProject project;
    ScriptedDialogs dialogs;
    AreaView area{project, dialogs};
    QString status;
    // Modes the area asked the window to enter, in order; setMode calls made by a test itself go
    // straight to the area and are not recorded here.
    std::vector<AreaMode> modeRequests;
    // Each import the area confirmed, with the depth it was confirmed at.
    std::vector<std::pair<AreaRectangle, bool>> imports;
    // The last rectangle the area reported as changed, so tests can check how much was redrawn.
    QRect lastChange;

    AreaFixture()
    {
        // Hands the project the same scripted dialogs, so its questions land in the one message
        // list the tests inspect.
        setRefusalDialogs(project, &dialogs);
        area.callbacks.enterMode = [this](AreaMode mode) {
            modeRequests.push_back(mode);
            // Applying the requested mode at once matches what the window does, so after a confirm
            // or a double click the area is already in its new mode.
            area.setMode(mode);
        };
        area.callbacks.setStatusText = [this](const QString &text) { status = text; };
        area.callbacks.screenChanged = [this](const QRect &rect) { lastChange = rect; };
        area.importEntry
            = [this](const AreaRectangle &rectangle, bool depth256) { imports.emplace_back(rectangle, depth256); };
    }

    // Sets the depth first because CreateSprite creates at the project's current creation depth;
    // the depth stays set for later creations, and the new sprite is left selected.
    int create(int first, int last, bool depth256 = false)
    {
        project.setCreationDepth256(depth256);
        EXPECT_EQ(project.CreateSprite(first, last), SpriteProject::CreateResult::Created);
        return project.selectedSprite();
    }

    // ORs in full alpha, so pixels compare equal to qRgb constants whatever alpha the image
    // stores.
    QRgb at(int x, int y) const { return area.screen().pixel(x, y) | 0xFF000000u; }
    QRgb cacheAt(int x, int y) const { return area.cache().pixel(x, y) | 0xFF000000u; }
    // The centre of the block's cell.
    static QPoint cell(int block) { return {9 * (block % 32) + 4, 9 * (block / 32) + 4}; }
};

constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb White = qRgb(255, 255, 255);

// The display colour of a palette entry of the start-up palette.
QRgb entryColour(int entry)
{
    return gba::toArgb(startupColours()[static_cast<std::size_t>(entry)]);
}

} // namespace

TEST(AreaView, SelectViewDrawsGridOutlinesAndSpritesCentredInTheirBlocks)
{
    AreaFixture f;
    const int small = f.create(33, 33);       // 8x8 16 colours at row 1, column 1
    f.project.SetSpritePixel(small, 0, 0, 3); // entry 3 of bank 0
    f.project.SetSpritePixel(small, 2, 0, 0);
    const int wide = f.create(4, 5, true); // 8x8 256 colours at row 0, columns 4-5
    f.project.SetSpritePixel(wide, 0, 0, 42);
    f.project.SelectSprite(small);
    f.area.setMode(AreaMode::Select);

    // The 16-colour sprite at block 33 has its grid corner at (9, 9) and its first pixel at (10,
    // 10). The 256-colour pair at columns 4-5 spans x 36 to 54, and its 8-pixel row is centred in
    // the 17-pixel interior starting at 37, offset by (17 - 8) / 2 = 4, giving x 41.
    struct Probe {
        int x, y;
        QRgb colour;
        const char *what;
    } probes[] = {
        {200, 0, qRgb(0x20, 0x5F, 0x90), "grid line y = 0"},
        {288, 200, qRgb(0x20, 0x5F, 0x90), "last vertical grid line"},
        {200, 5, Black, "inside a free cell"},
        {9, 9, White, "selected sprite's outline, top-left corner"},
        {18, 18, White, "selected sprite's outline, bottom-right corner"},
        {10, 10, entryColour(3), "pixel (0, 0) of the 16-colour sprite"},
        {12, 10, entryColour(0), "nibble 0 shows entry 0"},
        {36, 0, qRgb(0x20, 0x90, 0x57), "256-colour sprite's outline"},
        {54, 9, qRgb(0x20, 0x90, 0x57), "... its bottom-right corner"},
        {41, 1, entryColour(42), "its pixel (0, 0), centred in the 18 x 9 outline"},
        {40, 1, Black, "left of the centred sprite"},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(f.at(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
    // Entering a mode redraws the whole area: 32 cells of 9 pixels plus the closing grid line is
    // 289 pixels each way.
    EXPECT_EQ(f.lastChange, QRect(0, 0, 289, 289));
}

TEST(AreaView, EditViewZoomsTheSpriteAndPaintsOnlyInsideIt)
{
    AreaFixture f;
    const int sprite = f.create(0, 97); // 16x32, 16 colours: cell 9, origin (72, 0)
    f.project.SelectColour(7);
    // The edit view zooms each sprite pixel to its own cell; here the cell is 9 pixels, so the 16
    // x 32 sprite fills 144 x 288 and is centred horizontally at (288 - 144) / 2 = 72.
    f.area.setMode(AreaMode::Edit);
    EXPECT_EQ(f.at(72, 5), qRgb(0x20, 0x90, 0x40)) << "first vertical grid line";
    EXPECT_EQ(f.at(71, 5), Black) << "left of the sprite";
    EXPECT_EQ(f.at(73, 1), entryColour(0)) << "pixel (0, 0) is transparent";
    EXPECT_EQ(f.at(72 + 16 * 9, 100), qRgb(0x20, 0x90, 0x40)) << "last vertical grid line";
    EXPECT_EQ(f.at(100, 288), qRgb(0x20, 0x90, 0x40)) << "bottom grid line";
    EXPECT_EQ(f.at(216, 288), Black) << "the corner that both lines leave out";

    // A click a few pixels left of the sprite paints nothing.
    f.area.buttonDown(MouseButton::Left, {68, 10});
    // (68, 10) lies 4 pixels left of the sprite's first grid line, so all 512 pixels must still be
    // index 0.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(f.project.spritePixelIndex(sprite, x, y), 0) << x << "," << y;

    // (84, 21) minus the origin (72, 0) is (12, 21); divided by the 9-pixel cell, that is sprite
    // pixel (1, 2), whose interior starts at (82, 19) and runs 8 pixels.
    f.area.buttonDown(MouseButton::Left, {75 + 9, 3 + 18}); // pixel (1, 2)
    EXPECT_EQ(f.project.spritePixelIndex(sprite, 1, 2), 7);
    EXPECT_EQ(f.at(73 + 9, 1 + 18), entryColour(7));
    EXPECT_EQ(f.at(73 + 9 + 7, 1 + 18 + 7), entryColour(7));
    EXPECT_EQ(f.lastChange, QRect(82, 19, 8, 8)) << "only the touched cell is redrawn";
}

TEST(AreaView, EditViewWithoutASpriteWritesItsNotice)
{
    AreaFixture f;
    f.area.setMode(AreaMode::Edit);
    // Counts pixels of either notice colour in a box near the centre rather than matching glyphs,
    // so the check depends only on the notice being drawn there.
    int coloured = 0;
    for (int y = 110; y < 150; ++y)
        for (int x = 70; x < 220; ++x)
            coloured += f.at(x, y) == qRgb(0xC0, 0x80, 0x40) || f.at(x, y) == qRgb(0xA0, 0x60, 0x30);
    EXPECT_GT(coloured, 20) << "\"No Sprite selected.\" in its two colours";
    EXPECT_EQ(f.at(5, 5), Black);
}

TEST(AreaView, CreateViewShowsOwnedAndFreeBlocksAndTheRectangle)
{
    AreaFixture f;
    f.create(0, 0);                          // block 0 owned
    // SetAreaPixel takes area pixels, 8 per block, so (24, 16) is the first pixel of block 2 * 32
    // + 3 = 67.
    f.project.SetAreaPixel(8 * 3, 8 * 2, 5); // block 67 (row 2, column 3): pixel (0, 0) = 5
    // 0x17 is entry 7 of bank 1. Free blocks show their 4-bit pixels in the selected colour's
    // bank, so value 5 shows as entry 0x15.
    f.project.SelectColour(0x10 + 7);        // bank 1
    f.area.setMode(AreaMode::Create);
    EXPECT_EQ(f.status, "current sprite No selection (right click to confirm)");

    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(66)); // row 2, column 2
    EXPECT_EQ(f.area.rectangle().start, 66);
    EXPECT_EQ(f.area.rectangle().end, 66);
    EXPECT_EQ(f.area.validity(), RectangleFit::Free);
    // The point is 10 right and 2 down of block 66's first interior pixel (19, 19); 10 snaps to
    // two columns and 2 to one row, which is 16 x 8 and end 67.
    f.area.mouseMove({9 * 2 + 1 + 10, 9 * 2 + 1 + 2}, Qt::NoButton, Qt::NoModifier); // 16x8
    EXPECT_EQ(f.area.rectangle().end, 67);
    EXPECT_EQ(f.status, "current sprite 16x8 16 colour (right click to confirm)");

    // The outline of blocks 66-67 runs from their grid corner (18, 18) to (36, 27), two cells wide
    // and one high.
    struct Probe {
        int x, y;
        QRgb colour;
        const char *what;
    } probes[] = {
        {1, 1, qRgb(0x80, 0x40, 0x40), "owned block 0"},
        {8, 8, qRgb(0x80, 0x40, 0x40), "owned block 0, last interior pixel"},
        {9, 4, qRgb(0x80, 0x80, 0x80), "grey grid"},
        {28, 19, entryColour(0x15), "free block 67 shows its pixel in the selected colour's bank"},
        {29, 19, entryColour(0), "nibble 0 shows entry 0"},
        {18, 18, qRgb(0x90, 0xFF, 0xA0), "rectangle outline, top-left"},
        {36, 27, qRgb(0x90, 0xFF, 0xA0), "rectangle outline, bottom-right"},
        {37, 27, qRgb(0x80, 0x80, 0x80), "grid beyond the outline"},
    };
    for (const Probe &p : probes)
        EXPECT_EQ(f.at(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;

    // Over the owned block the outline turns red.
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(0));
    EXPECT_EQ(f.area.validity(), RectangleFit::Refused);
    EXPECT_EQ(f.at(0, 0), qRgb(0xFF, 0x40, 0x40));
}

TEST(AreaView, TwoFiftySixColourCellsArePairsAndTheStartTakesTheEvenColumn)
{
    AreaFixture f;
    f.project.setCreationDepth256(true);
    // With 256 colours an area row spans a block pair of 8 pixels, so x = 15 is pixel 7 of pair 1,
    // blocks 2-3.
    f.project.SetAreaPixel(4 * 2 + 7, 0, 9); // block pair 2-3, pixel (7, 0) = entry 9
    f.area.setMode(AreaMode::Create);
    // The pair's cell begins at x 18 with its first interior pixel at 19, so pixel 7 is at 26. The
    // tile is drawn from the cell's left edge, not centred, and the grid line at 27 between blocks
    // 2 and 3 is drawn over the cell.
    EXPECT_EQ(f.at(18 + 1 + 7, 1), entryColour(9));
    EXPECT_EQ(f.at(18 + 1 + 8, 1), qRgb(0x80, 0x80, 0x80)) << "the grid is drawn over the pair's cell";
    EXPECT_EQ(f.at(18 + 1 + 9, 1), Black) << "right of the tile inside the 17-pixel cell";
    // Block 31 is odd, so the corner moves back to the pair's even block 30.
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(31));
    EXPECT_EQ(f.area.rectangle().start, 30);
    EXPECT_EQ(f.area.rectangle().end, 31);
    EXPECT_EQ(f.status, "current sprite 8x8 256 colour (right click to confirm)");
}

TEST(AreaView, ImportViewOutlinesSpritesByDepthAndReportsTheAreaSize)
{
    AreaFixture f;
    f.create(0, 33);           // 16x16, 16 colours
    f.create(4, 4 + 35, true); // 16x16, 256 colours, columns 4-7
    // Back to 16 colours, so the first sprite counts as the same depth and the second as the other
    // depth.
    f.project.setCreationDepth256(false);
    f.area.setMode(AreaMode::SpriteImport);
    EXPECT_EQ(f.status, "current area (8, 8) (right click to import)");
    // Outline colour depends on depth: (0, 0) is the first sprite's corner, (36, 0) the second's.
    EXPECT_EQ(f.at(0, 0), qRgb(0x90, 0xA0, 0xFF)) << "same depth";
    EXPECT_EQ(f.at(36, 0), qRgb(0xFF, 0x40, 0x40)) << "other depth";

    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(4));
    EXPECT_EQ(f.area.validity(), RectangleFit::Refused) << "a sprite of the other depth";
    EXPECT_EQ(f.at(36, 0), qRgb(0xFF, 0x40, 0x40));
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(1));
    EXPECT_EQ(f.area.validity(), RectangleFit::OverSprites);
    // From block 1's first interior pixel (10, 1), the offset (9, 18) is one more column and two
    // more rows, so the end is 1 + 64 + 1 = 66 and the area is 2 x 3 blocks of 8 pixels.
    f.area.mouseMove({9 + 1 + 9 * 1, 1 + 9 * 2}, Qt::LeftButton, Qt::NoModifier); // 2 x 3 blocks
    EXPECT_EQ(f.area.rectangle().end, 1 + 64 + 1);
    EXPECT_EQ(f.status, "current area (16, 24) (right click to import)");
    EXPECT_EQ(f.at(9, 9 * 3), qRgb(0x90, 0xA0, 0xFF));

    // Entering the mode again rewrites the status for the new depth, where one block is 4 x 8
    // pixels.
    f.project.setCreationDepth256(true);
    f.area.setMode(AreaMode::SpriteImport);
    EXPECT_EQ(f.status, "current area (4, 8) (right click to import)");
}

TEST(AreaView, MovingTheOutlineRestoresWhatTheCacheHolds)
{
    AreaFixture f;
    f.create(70, 70);
    for (int x = 0; x < 256; x += 3)
        f.project.SetAreaPixel(x, x % 200, 1 + x % 15);
    f.area.setMode(AreaMode::Create);
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(0));
    // One move goes past the 289-pixel area, and the screen must still come out consistent.
    const QPoint moves[] = {{40, 40}, {300, 300}, {10, 100}, {100, 10}, {5, 5}, {200, 30}};
    for (QPoint m : moves)
        f.area.mouseMove(m, Qt::NoButton, Qt::NoModifier);
    const QImage moved = f.area.screen().copy();
    // repaint draws everything again; equal images mean each move restored the cells that the old
    // outline covered.
    f.area.repaint();
    EXPECT_EQ(moved, f.area.screen()) << "incremental drawing equals a full repaint";
    EXPECT_TRUE(f.area.cacheValid());
}

TEST(AreaView, CacheIsRebuiltOnlyWhenDiscardedOrForAnotherDepth)
{
    AreaFixture f;
    f.area.setMode(AreaMode::Create);
    f.project.SetAreaPixel(0, 0, 1);
    // repaint reuses the cache built when the mode was entered, so the pixel written afterwards
    // still shows entry 0 until redraw discards the cache and rebuilds it.
    f.area.repaint();
    EXPECT_EQ(f.cacheAt(1, 1), entryColour(0)) << "pixels changed without a discard: the cache stays";
    f.area.redraw();
    EXPECT_EQ(f.cacheAt(1, 1), entryColour(1));
    // A new creation depth makes the next repaint rebuild the cache without a redraw.
    f.project.setCreationDepth256(true);
    f.project.SetAreaPixel(0, 0, 12);
    f.area.repaint();
    EXPECT_EQ(f.cacheAt(1, 1), entryColour(12)) << "drawn again for the new depth";
    f.area.setMode(AreaMode::Select);
    EXPECT_FALSE(f.area.cacheValid());
}

TEST(AreaView, ConfirmingCreationCreatesAndEntersEditMode)
{
    AreaFixture f;
    f.area.setMode(AreaMode::Create);
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(0));
    // (20, 20) is 19 pixels right and down of block 0's first interior pixel, which snaps to 32 x
    // 32, blocks 0 to 99.
    f.area.mouseMove({20, 20}, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(f.status, "current sprite 32x32 16 colour (right click to confirm)");
    f.area.buttonDown(MouseButton::Right, {20, 20});
    EXPECT_EQ(f.project.selectedSprite(), 0);
    // The new sprite's entry stores the 32 x 32 size as shape 0 with size 2.
    EXPECT_EQ(f.project.entry(0).shape, 0);
    EXPECT_EQ(f.project.entry(0).size, 2);
    EXPECT_EQ(f.area.mode(), AreaMode::Edit);
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(AreaView, CreationQuestions)
{
    struct Case {
        bool clickOwned; // false: no corner at all
        MessageAnswer answer;
        const char *textStart;
        AreaMode mode;
    } cases[] = {
        {false, MessageAnswer::Yes, "No valid sprite has been created.", AreaMode::Create},
        {false, MessageAnswer::No, "No valid sprite has been created.", AreaMode::Select},
        {true, MessageAnswer::Yes, "Overlapping sprites not YET supported.", AreaMode::Create},
        {true, MessageAnswer::No, "Overlapping sprites not YET supported.", AreaMode::Select},
    };
    for (const Case &c : cases) {
        AreaFixture f;
        // Block 100 is owned, so clicking it gives a refused rectangle; without the click there is
        // no corner at all. Either way the confirm must ask exactly once.
        f.create(100, 100);
        f.area.setMode(AreaMode::Create);
        if (c.clickOwned)
            f.area.buttonDown(MouseButton::Left, AreaFixture::cell(100));
        // The scripted dialogs give this answer to the next question: Yes keeps creating, No
        // returns to select mode.
        f.dialogs.messageAnswers.push_back(c.answer);
        f.area.buttonDown(MouseButton::Right, AreaFixture::cell(100));
        ASSERT_EQ(f.dialogs.messages.size(), 1u);
        EXPECT_TRUE(f.dialogs.messages[0].text.startsWith(QString::fromLatin1(c.textStart)));
        EXPECT_TRUE(f.dialogs.messages[0].text.endsWith("\r\nDo you want to continue with creation ?"));
        EXPECT_EQ(f.dialogs.messages[0].title, "Unable to create sprite");
        EXPECT_EQ(f.dialogs.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(f.dialogs.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(f.area.mode(), c.mode);
        // A new sprite would take entry 1, since entry 0 holds the fixture's sprite at block 100.
        EXPECT_EQ(f.project.entry(1).shape, -1) << "nothing created";
    }
}

TEST(AreaView, AFullTableRefusesAndReturnsToSelectMode)
{
    AreaFixture f;
    // Fills all SpriteCount entries with one-block sprites from block 0 upward, so the table is
    // full and only its size can refuse block 500.
    for (int i = 0; i < SpriteCount; ++i)
        f.create(i, i);
    f.area.setMode(AreaMode::Create);
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(500));
    f.area.leftDoubleClick(AreaFixture::cell(500)); // a double click confirms as well
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0].title, "Unable to create sprite");
    EXPECT_TRUE(f.dialogs.messages[0].text.startsWith("you can only have 128 defined sprites"));
    // After the refusal the area asks for select mode, and block 500 stays free.
    EXPECT_EQ(f.area.mode(), AreaMode::Select);
    EXPECT_EQ(f.project.ownerOfBlock(500), -1);
}

TEST(AreaView, ConfirmingAnImportCallsTheImportEntry)
{
    // Rows give the corner clicked, the creation depth, the answer, the questions asked, the
    // imports made and the mode after. The fixture sprite covers blocks 0-1 and 32-33 at 16
    // colours, so corner 0 overlaps a same-depth sprite unless depth256 is set.
    struct Case {
        int corner; // -1: no click
        bool depth256;
        MessageAnswer answer;
        std::size_t questions;
        std::size_t imports;
        AreaMode mode;
    } cases[] = {
        {500, false, MessageAnswer::Yes, 0, 1, AreaMode::Select}, // free area: no question
        {0, false, MessageAnswer::Yes, 1, 1, AreaMode::Select},   // same depth: Yes overwrites
        {0, false, MessageAnswer::No, 1, 0, AreaMode::SpriteImport},
        {0, false, MessageAnswer::Cancel, 1, 0, AreaMode::Select},
        {0, true, MessageAnswer::Yes, 1, 0, AreaMode::SpriteImport}, // other depth: keep selecting
        {0, true, MessageAnswer::No, 1, 0, AreaMode::Select},
        {-1, false, MessageAnswer::Yes, 1, 0, AreaMode::SpriteImport},
        {-1, false, MessageAnswer::No, 1, 0, AreaMode::Select},
    };
    for (const Case &c : cases) {
        AreaFixture f;
        f.create(0, 33);
        f.project.setCreationDepth256(c.depth256);
        f.area.setMode(AreaMode::SpriteImport);
        if (c.corner >= 0)
            f.area.buttonDown(MouseButton::Left, AreaFixture::cell(c.corner));
        f.dialogs.messageAnswers.push_back(c.answer);
        // Import confirms on the right button's release, so the press alone must not ask anything.
        f.area.buttonDown(MouseButton::Right, AreaFixture::cell(0)); // the press does nothing
        EXPECT_TRUE(f.dialogs.messages.empty());
        f.area.buttonUp(MouseButton::Right, AreaFixture::cell(0));
        EXPECT_EQ(f.dialogs.messages.size(), c.questions) << c.corner << " " << c.depth256;
        for (const Message &m : f.dialogs.messages)
            EXPECT_EQ(m.title, "Unable to import sprite");
        // ASSERT stops the case before imports[0] is read when the count is wrong.
        ASSERT_EQ(f.imports.size(), c.imports) << c.corner << " " << c.depth256;
        if (c.imports) {
            EXPECT_EQ(f.imports[0].first.start, c.corner);
            EXPECT_EQ(f.imports[0].second, c.depth256);
        }
        EXPECT_EQ(f.area.mode(), c.mode) << c.corner << " " << c.depth256;
        // Back in select mode the status line says so; still selecting, it
        // shows the rectangle.
        if (c.mode == AreaMode::Select) {
            EXPECT_EQ(f.status, "Nocta Spritemason (select mode)") << c.corner << " " << c.depth256;
        } else {
            EXPECT_TRUE(f.status.startsWith("current area (")) << c.corner << " " << c.depth256;
        }
    }
}

TEST(AreaView, EditModePaintsWithTheHeldButtonOnly)
{
    AreaFixture f;
    const int sprite = f.create(0, 0); // 8x8: cells of 36 pixels
    f.project.SelectColour(4);         // left 4, middle 1, right 2 (bank 0)
    f.area.setMode(AreaMode::Edit);
    const auto pixel = [&](int x, int y) { return f.project.spritePixelIndex(sprite, x, y); };
    // An 8 x 8 sprite gives 36-pixel cells, so (40, 4) is pixel (1, 0), (76, 4) is pixel (2, 0)
    // and (112, 40) is pixel (3, 1). A press paints with its own button's colour.
    f.area.buttonDown(MouseButton::Middle, {40, 4});
    f.area.buttonDown(MouseButton::Right, {76, 4});
    // A drag paints only while exactly one button is held and no modifier key is down, so the
    // two-button and Shift moves leave their pixels at 0.
    f.area.mouseMove({4, 40}, Qt::LeftButton, Qt::NoModifier);
    f.area.mouseMove({40, 40}, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    f.area.mouseMove({76, 40}, Qt::LeftButton, Qt::ShiftModifier);
    f.area.mouseMove({112, 40}, Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(pixel(1, 0), 1);
    EXPECT_EQ(pixel(2, 0), 2);
    EXPECT_EQ(pixel(0, 1), 4);
    EXPECT_EQ(pixel(1, 1), 0) << "two buttons held";
    EXPECT_EQ(pixel(2, 1), 0) << "a modifier key held";
    EXPECT_EQ(pixel(3, 1), 2);
}

TEST(AreaView, ClicksAndKeysChangeModesAndSelection)
{
    AreaFixture f;
    f.create(64, 64);
    f.project.SelectSprite(-1);
    f.area.setMode(AreaMode::Select);
    // A click in select mode selects the sprite owning the block, or clears the selection on a
    // free block, and the rectangle starts at the clicked block.
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(64));
    EXPECT_EQ(f.project.selectedSprite(), 0);
    EXPECT_EQ(f.area.rectangle().start, 64);
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(65));
    EXPECT_EQ(f.project.selectedSprite(), -1);
    f.area.leftDoubleClick(AreaFixture::cell(64));
    EXPECT_EQ(f.project.selectedSprite(), 0);
    EXPECT_EQ(f.area.mode(), AreaMode::Edit);
    f.area.escapeKey();
    EXPECT_EQ(f.area.mode(), AreaMode::Select);
    f.area.leftDoubleClick(AreaFixture::cell(300)); // a free block: edit mode with nothing selected
    EXPECT_EQ(f.area.mode(), AreaMode::Edit);
    f.area.leftDoubleClick({4, 4});
    EXPECT_EQ(f.area.mode(), AreaMode::Select) << "a double click in edit mode without a sprite";
    f.area.setMode(AreaMode::TileMode);
    f.area.buttonDown(MouseButton::Left, AreaFixture::cell(64));
    EXPECT_EQ(f.project.selectedSprite(), -1) << "modes 4 to 8 ignore the mouse";
    EXPECT_EQ(f.at(9, 100), qRgb(0x00, 0x80, 0x00)) << "the not-implemented screen's grid";
    // Only the four modes the area itself requested appear; the test's direct setMode call for
    // TileMode does not.
    EXPECT_EQ(f.modeRequests,
              (std::vector<AreaMode>{AreaMode::Edit, AreaMode::Select, AreaMode::Edit, AreaMode::Select}));
}
