/*
 * Tests the tile picker. It covers scroll maxima from sheet size and zoom, and single picks at
 * tile sizes 8 and 16 with a scrolled picker. It also covers block selection by dragging, the
 * block switch, the corner text boxes, the status texts and the message shown without a sheet. A
 * pick sets `d.SelectedTile`, `SelSrcX`, `SelSrcY` and `CurrentTile`, along with the picker's
 * outline, number text and preview. Block picks set `BlockTopLeft`, `BlockLowRight`, `BlockWidth`
 * and `BlockHeight`, which `editor.settle()` can move after a scroll.
 */
#include "map_editor/tests/editor_fixture.h"

using namespace tilemason;
using namespace tilemason::testing;

using PickerTest = EditorTest;

// Each maximum is the sheet's squares at 8 * zoom pixels minus 15, and a negative result is stored
// as 0. For example 256 / 8 - 15 = 17, and a 100-pixel width gives Int(12.5) = 12, so 0.
TEST_F(PickerTest, ScrollMaximaFollowTheSheetAndZoom)
{
    struct Case {
        int width, height, zoom, hmax, vmax;
    } cases[] = {
        {256, 256, 1, 17, 17}, // 32 - 15
        {64, 256, 1, 0, 17},   // 8 - 15 = -7, stored as 0
        {256, 256, 2, 1, 1},   // 256 / 16 - 15
        {100, 200, 1, 0, 10},  // Int(12.5) - 15; Int(25) - 15
    };
    for (const Case &c : cases) {
        // The zoom is set before each load, and every load resets the horizontal position to 0.
        editor.setZoom(c.zoom);
        loadSheet(c.width, c.height);
        EXPECT_EQ(editor.picker.horizontalScroll.Max, c.hmax) << c.width;
        EXPECT_EQ(editor.picker.verticalScroll.Max, c.vmax) << c.height;
        EXPECT_EQ(editor.picker.horizontalScroll.Value, 0);
    }
}

// Loading selects tile 0. The preview shows that square stretched over 32 x 32, so even (31, 31)
// is square (0, 0). The unscrolled picker shows the sheet at one-to-one, so (119, 95) is sheet
// pixel (112, 88).
TEST_F(PickerTest, LoadingPicksTheTopLeftTile)
{
    loadSheet(256, 256);
    EXPECT_EQ(d.SelectedTile, 0);
    EXPECT_EQ(editor.picker.pickedTileText, "0");
    EXPECT_EQ(editor.picker.Outline, QRect(0, 0, 8, 8));
    EXPECT_EQ(editor.picker.previewImage.pixel(0, 0), SquareColour(0, 0));
    EXPECT_EQ(editor.picker.previewImage.pixel(31, 31), SquareColour(0, 0));
    EXPECT_EQ(editor.picker.pickerImage.pixel(119, 95), SquareColour(112, 88));
}

// Scroll values count squares. Square (5, 4) of a picker scrolled by (2, 3) is sheet square (7,
// 7), which is source (56, 56) and tile 7 * 32 + 7 = 231 on a 256-pixel sheet. The outline stays
// in picker coordinates at (40, 32).
TEST_F(PickerTest, PickAtTileSize8WithAScrolledPicker)
{
    loadSheet(256, 256);
    const int h = 2, v = 3, c = 5, r = 4;
    editor.picker.scrollBarChanged(Qt::Horizontal, h);
    editor.picker.scrollBarChanged(Qt::Vertical, v);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, c * 8 + 3, r * 8 + 6);
    EXPECT_EQ(d.SelSrcX, 8 * (h + c));
    EXPECT_EQ(d.SelSrcY, 8 * (v + r));
    EXPECT_EQ(d.SelectedTile, (v + r) * 32 + h + c);
    EXPECT_EQ(d.CurrentTile, d.SelectedTile);
    EXPECT_EQ(editor.picker.pickedTileText, QString::number((v + r) * 32 + h + c));
    EXPECT_EQ(editor.picker.Outline, QRect(c * 8, r * 8, 8, 8));
    EXPECT_EQ(editor.picker.previewImage.pixel(16, 16), SquareColour(8 * (h + c), 8 * (v + r)));
}

// At tile size 16 one scroll step is 16 pixels. The press at (20, 40) snaps to (16, 32), and the
// scroll adds 16 to give source (32, 32). That is square column 4, row 4, so tile 4 * 32 + 4 =
// 132.
TEST_F(PickerTest, PickAtTileSize16UsesTheTopLeftSquaresNumber)
{
    loadSheet(256, 256);
    editor.setTileSize(16);
    editor.picker.scrollBarChanged(Qt::Horizontal, 1);
    EXPECT_EQ(editor.picker.offX(), 16);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 20, 40);
    EXPECT_EQ(d.SelSrcX, 16 + 16);
    EXPECT_EQ(d.SelSrcY, 32);
    EXPECT_EQ(d.SelectedTile, 4 * 32 + 4); // an even column: the 16 x 16 tile's top-left square
    EXPECT_EQ(editor.picker.Outline, QRect(16, 32, 16, 16));
    // The preview shows the whole 16 x 16 tile: four squares at 16 x 16 each.
    EXPECT_EQ(editor.picker.previewImage.pixel(4, 4), SquareColour(32, 32));
    EXPECT_EQ(editor.picker.previewImage.pixel(20, 20), SquareColour(40, 40));
}

// Right press, right move and middle release leave the selection at tile 0 from the load.
TEST_F(PickerTest, OnlyTheLeftButtonPicks)
{
    loadSheet(256, 256);
    editor.picker.mouseDown(Qt::RightButton, Qt::NoModifier, 40, 40);
    editor.picker.mouseMove(Qt::RightButton, Qt::NoModifier, 40, 40);
    editor.picker.mouseUp(Qt::MiddleButton, Qt::NoModifier, 40, 40);
    EXPECT_EQ(d.SelectedTile, 0);
}

// Without a sheet the three events together show exactly one message, and nothing is selected.
TEST_F(PickerTest, PressWithoutASheetAsksForOne)
{
    editor.picker.mouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    editor.picker.mouseMove(Qt::LeftButton, Qt::NoModifier, 10, 10);
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 10, 10);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Load a Tile Bitmap First");
    EXPECT_EQ(dialogs.messages[0].title, "Tilemason");
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(d.SelectedTile, -1);
}

// Square (1, 2) is tile 65. Scrolling by 3 picks again at the same picker spot, now square (4, 2),
// tile 68, and flags the block corners for the next poll.
TEST_F(PickerTest, ScrollingReplaysThePickAtTheSameSpot)
{
    loadSheet(256, 256);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 12, 20); // square (1, 2)
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 12, 20);
    EXPECT_EQ(d.SelectedTile, 2 * 32 + 1);
    editor.picker.scrollBarChanged(Qt::Horizontal, 3);
    EXPECT_EQ(d.SelectedTile, 2 * 32 + 4);
    EXPECT_TRUE(editor.picker.BlockCornersChanged);
}

// A named pair of picker points that a test drags between.
struct DragCase {
    const char *name;
    QPointF from, to;
};

// (17, 9) is square (2, 1) and (35, 18) is square (4, 2). On a 16-square sheet the corners are 18
// and 36 whichever way the drag runs, so the block is 3 x 2 with a 24 x 16 outline at (16, 8).
TEST_F(PickerTest, BlockDragInEitherDirectionGivesTheSameBlock)
{
    const DragCase cases[] = {
        {"down-right", {17, 9}, {35, 18}},
        {"up-left", {35, 18}, {17, 9}},
    };
    for (const DragCase &c : cases) {
        loadSheet(128, 128);
        editor.picker.blockSwitch(true);
        ASSERT_TRUE(d.BlockMode);
        editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, c.from.x(), c.from.y());
        editor.picker.mouseMove(Qt::LeftButton, Qt::NoModifier, (c.from.x() + c.to.x()) / 2, c.to.y());
        editor.picker.mouseMove(Qt::LeftButton, Qt::NoModifier, c.to.x(), c.to.y());
        editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, c.to.x(), c.to.y());
        editor.settle();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.BlockTopLeft, 1 * 16 + 2);
        EXPECT_EQ(d.BlockLowRight, 2 * 16 + 4);
        EXPECT_EQ(d.BlockWidth, 3);
        EXPECT_EQ(d.BlockHeight, 2);
        EXPECT_EQ(d.BlockLowRight - d.BlockTopLeft, 128 / 8 + 2);
        EXPECT_EQ(editor.picker.Outline, QRect(16, 8, 24, 16));
        EXPECT_EQ(editor.picker.topLeftText, "18");
        EXPECT_EQ(editor.picker.lowRightText, "36");
        editor.picker.blockSwitch(false);
    }
}

// On a 256-pixel sheet the block runs from square (1, 1), tile 33, to square (3, 2), tile 67.
TEST_F(PickerTest, PollMovesTheCornersAfterAScrollReplayButNotAfterADirectPick)
{
    loadSheet(256, 256);
    editor.picker.blockSwitch(true);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 9, 9); // square (1, 1): tile 33
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 25, 17); // to square (3, 2)
    editor.settle();
    EXPECT_EQ(d.BlockTopLeft, 33);
    EXPECT_EQ(d.BlockLowRight, 67);

    // The replay picks square (3, 1). The following settle shifts both corners by 2, giving 35 and
    // 69.
    editor.picker.scrollBarChanged(Qt::Horizontal, 2); // the replay picks tile 35
    EXPECT_EQ(d.SelectedTile, 35);
    editor.settle();
    EXPECT_EQ(d.BlockTopLeft, 35);
    EXPECT_EQ(d.BlockLowRight, 69);
    EXPECT_EQ(editor.picker.topLeftText, "35");
    EXPECT_EQ(editor.picker.lowRightText, "69");

    // The press at x = 41 is picker column 5 plus scroll 2, row 0, giving tile 7. The press sets
    // both corners to 7.
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 41, 1); // a direct pick: square (5 + 2, 0)
    editor.settle();
    EXPECT_EQ(d.BlockTopLeft, 7);
    EXPECT_EQ(d.BlockLowRight, 7);
}

// With no sheet and nothing picked, block mode stays off and the outline stays one 8 x 8 square.
TEST_F(PickerTest, BlockSwitchRefusesOnWithNothingPicked)
{
    editor.picker.blockSwitch(true);
    EXPECT_FALSE(d.BlockMode);
    EXPECT_EQ(editor.picker.Outline.size(), QSize(8, 8));
}

// Switching off shows a single-square outline but keeps the stored 18 to 36 block. Switching on
// restores that outline and selects the top-left tile 18. The settle then leaves the corners where
// they are.
TEST_F(PickerTest, BlockSwitchOffAndOnRestoresTheStoredBlock)
{
    loadSheet(128, 128);
    editor.picker.blockSwitch(true);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 17, 9);
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 35, 18);
    editor.picker.blockSwitch(false);
    EXPECT_EQ(editor.picker.Outline.size(), QSize(8, 8));
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 100, 80); // single picks elsewhere
    editor.settle();
    editor.picker.blockSwitch(true);
    EXPECT_EQ(editor.picker.Outline, QRect(16, 8, 24, 16));
    EXPECT_EQ(d.SelectedTile, 18);
    editor.settle();
    EXPECT_EQ(d.BlockTopLeft, 18); // the re-pick is marked as seen
    EXPECT_EQ(d.BlockLowRight, 36);

    // A stored block whose low-right corner is 0 comes back as one tile.
    d.BlockLowRight = 0;
    editor.picker.blockSwitch(true);
    EXPECT_EQ(editor.picker.Outline.size(), QSize(8, 8));
}

// The corner boxes are rewritten from `BlockTopLeft` and `BlockLowRight`, so typed text does not
// stay.
TEST_F(PickerTest, TypingIntoACornerBoxIsUndone)
{
    loadSheet(128, 128);
    d.BlockTopLeft = 12;
    d.BlockLowRight = 30;
    editor.picker.topLeftText = "999";
    editor.picker.cornerTextEdited();
    EXPECT_EQ(editor.picker.topLeftText, "12");
    EXPECT_EQ(editor.picker.lowRightText, "30");
}

// At zoom 2 a pointer at (37, 50) is cell (2, 3), since 37 / 16 = 2 and 50 / 16 = 3. Moving with
// no button updates the texts on the next settle.
TEST_F(PickerTest, PollShowsToolAndPointerCell)
{
    loadSheet(128, 128);
    editor.setZoom(2);
    editor.view.pointer(Qt::NoButton, 37, 50);
    editor.settle();
    EXPECT_EQ(editor.picker.pointerColumnText, "2");
    EXPECT_EQ(editor.picker.pointerRowText, "3");
    EXPECT_EQ(editor.picker.toolText, "Normal Paint");
}

// x = 130 lies beyond the picker but still maps to square 16 (130 / 8), row 1, which is tile 32 +
// 16 = 48. The outline follows outside the picker.
TEST_F(PickerTest, DraggingOutOfThePickerKeepsPickingAtThePointer)
{
    loadSheet(256, 256);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 5, 5);
    editor.picker.mouseMove(Qt::LeftButton, Qt::NoModifier, 130, 10); // right of the 120-pixel picker
    EXPECT_EQ(d.SelSrcX, 128);
    EXPECT_EQ(d.SelSrcY, 8);
    EXPECT_EQ(d.SelectedTile, 32 + 16);
    EXPECT_EQ(editor.picker.Outline.topLeft(), QPoint(128, 8));
}
