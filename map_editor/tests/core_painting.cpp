/*
 * Tests painting on the map view: a tile is chosen in the picker, then pressing or dragging on the
 * view writes grid cells in `d` and redraws the surface. Each test loads a tile sheet, picks a
 * tile or block, and then drives `editor.view.pointer`. It then checks the written `MapCell`
 * values (tile number, `SrcX`, `SrcY`), the cell cursor, the dirty region and surface pixels. The
 * fixture adds a helper that clicks one picker square and a helper that compares two images
 * outside a rectangle. Tests call `editor.settle()` after a pick or zoom change before they check
 * anything.
 */
#include "map_editor/tests/editor_fixture.h"

using namespace tilemason;
using namespace tilemason::testing;

class PaintingTest : public EditorTest {
protected:
    // Picks the 8 x 8 square at column c, row r of the (unscrolled) picker.
    void pick(int c, int r)
    {
        // Presses one pixel inside the square, so `pick(3, 2)` presses and releases at (25, 17).
        // Pressing and releasing at the same point makes a single pick, not a drag.
        editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, c * 8 + 1, r * 8 + 1);
        editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, c * 8 + 1, r * 8 + 1);
        editor.settle();
    }
    // Everything but rect is as in before.
    static bool sameOutside(const QImage &before, const QImage &after, const QRect &rect)
    {
        // Loops over the size of `before`, so both images must have the same size. It returns
        // false at the first changed pixel outside `rect`.
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (!rect.contains(x, y) && before.pixel(x, y) != after.pixel(x, y))
                    return false;
        return true;
    }
};

// At zoom 2 cells are 16 pixels. The press at (37, 20) snaps to (32, 16), since 37 / 16 = 2 and 20
// / 16 = 1, which is cell (2, 1). On a 128-pixel sheet there are 16 squares per row, so `pick(3,
// 2)` gives tile 2 * 16 + 3 = 35 with source (24, 16).
TEST_F(PaintingTest, ZoomTwoPressPaintsTheSnappedCellAndOnlyThatTile)
{
    loadSheet(128, 128);
    pick(3, 2); // tile 35
    editor.setZoom(2);
    editor.settle();
    const QImage before = editor.view.surface.copy();
    // Clears the dirty region, so the later check sees only the area marked by this one press.
    editor.view.dirty = QRect();
    editor.view.pointer(Qt::LeftButton, 37, 20);
    EXPECT_EQ(d.MouseX, 32);
    EXPECT_EQ(d.MouseY, 16);
    EXPECT_EQ(editor.view.cellCursor, QRect(32, 16, 16, 16));
    EXPECT_EQ(editor.view.cellCursorColour, MapView::CursorWhite);
    const MapCell &cell = d.grid(2, 1);
    EXPECT_EQ(cell.Tile, 35);
    EXPECT_EQ(cell.SrcX, 24);
    EXPECT_EQ(cell.SrcY, 16);
    EXPECT_EQ(d.CurrentTile, 35);
    EXPECT_TRUE(d.MiniMapDirty);
    EXPECT_EQ(editor.view.dirty, QRect(32, 16, 16, 16));
    // (40, 24) is the middle of the painted 16 x 16 cell, so it shows source square (24, 16).
    EXPECT_EQ(editor.view.surface.pixel(40, 24), SquareColour(24, 16));
    EXPECT_TRUE(sameOutside(before, editor.view.surface, QRect(32, 16, 16, 16)));
    EXPECT_FALSE(d.ViewChanged); // no full redraw
    editor.view.pointerUp(Qt::LeftButton);
    // The cursor is white while the left button paints and turns blue again on release.
    EXPECT_EQ(editor.view.cellCursorColour, MapView::CursorBlue);
}

// The map is 32 cells of 8 pixels, 256 pixels wide. A press at x = 600 is clamped to 248, the last
// column (31), and y = 10 is row 1.
TEST_F(PaintingTest, APressRightOfTheMapPaintsTheLastColumn)
{
    loadSheet(128, 128);
    pick(1, 0);
    editor.view.pointer(Qt::LeftButton, 600, 10);
    EXPECT_EQ(d.MouseX, 248);
    EXPECT_EQ(d.grid(31, 1).Tile, 1);
    EXPECT_EQ(d.grid(30, 1).Tile, 0);
}

// x runs 0, 4, …, 36, so the drag crosses cells 0 to 4 (36 / 8 = 4) but never reaches cell 5 at x
// = 40.
TEST_F(PaintingTest, DraggingPaintsEveryCellItPasses)
{
    loadSheet(128, 128);
    pick(2, 0);
    for (int x = 0; x < 40; x += 4)
        editor.view.pointer(Qt::LeftButton, x, 3);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(d.grid(c, 0).Tile, 2) << c;
    EXPECT_EQ(d.grid(5, 0).Tile, 0);
}

// The press at (37, 20) is cell (4, 2). No button, another button, or left together with another
// button leaves that cell empty. The cursor still follows the pointer to (32, 16).
TEST_F(PaintingTest, OnlyTheLeftButtonAlonePaints)
{
    loadSheet(128, 128);
    pick(4, 0);
    const Qt::MouseButtons others[] = {Qt::NoButton, Qt::RightButton, Qt::MiddleButton,
                                       Qt::LeftButton | Qt::RightButton, Qt::LeftButton | Qt::MiddleButton};
    for (Qt::MouseButtons buttons : others) {
        editor.view.pointer(buttons, 37, 20);
        EXPECT_EQ(d.grid(4, 2).Tile, 0) << buttons.toInt();
    }
    EXPECT_EQ(editor.view.cellCursor.topLeft(), QPoint(32, 16)); // the cursor moved all the same
    EXPECT_EQ(editor.view.cellCursorColour, MapView::CursorBlue);
}

// No sheet is loaded and no tile picked, so a left press paints nothing, marks no mini map and
// shows no message.
TEST_F(PaintingTest, NothingIsPaintedWithoutASelectedTile)
{
    editor.view.pointer(Qt::LeftButton, 20, 20);
    EXPECT_EQ(d.grid(2, 2).Tile, 0);
    EXPECT_FALSE(d.MiniMapDirty);
    EXPECT_TRUE(dialogs.messages.empty());
}

// At tile size 16 one paint writes a 2 x 2 group. The right cells add 1 to the tile number and the
// lower cells add sheet width / 8. With a width of 128 the lower cells are 5 + 16 = 21 and 22.
// With 100 the offset is 12.5, and 17.5 and 18.5 both round to 18. Source positions move by 8, so
// the lower-right cell reads (48, 8).
TEST_F(PaintingTest, SixteenBySixteenTilesNumberTheLowerCellsRoundingHalvesToEven)
{
    struct Case {
        int sheetWidth;
        Integer tiles[4]; // (0,0), (1,0), (0,1), (1,1)
    } cases[] = {
        {128, {5, 6, 21, 22}}, {100, {5, 6, 18, 18}}, // 12.5 + 5 = 17.5 and 12.5 + 6 = 18.5 both go to 18
    };
    for (const Case &c : cases) {
        loadSheet(c.sheetWidth, 64);
        editor.setTileSize(16);
        d.SelectedTile = 5;
        d.SelSrcX = 40;
        d.SelSrcY = 0;
        editor.view.PaintTile(0, 0);
        EXPECT_EQ(d.grid(0, 0).Tile, c.tiles[0]);
        EXPECT_EQ(d.grid(1, 0).Tile, c.tiles[1]);
        EXPECT_EQ(d.grid(0, 1).Tile, c.tiles[2]);
        EXPECT_EQ(d.grid(1, 1).Tile, c.tiles[3]);
        EXPECT_EQ(d.grid(1, 1).SrcX, 48);
        EXPECT_EQ(d.grid(1, 1).SrcY, 8);
        // Restores tile size 8 so the next case starts as the first one did.
        editor.setTileSize(8);
    }
}

// With tile size 16, `pick(2, 2)` selects source (16, 16). A press at (255, 255) snaps to 240 on
// the 16-pixel grid, cell 30, and the group fills cells 30 to 31. The lower row adds 16, giving
// 34, 35, 50 and 51.
TEST_F(PaintingTest, SixteenBySixteenAtTheMapEdgeSkipsCellsOutsideTheGrid)
{
    loadSheet(128, 128);
    editor.setTileSize(16);
    pick(2, 2); // 16 x 16 pick: the square (2, 2), tile 34
    editor.view.pointer(Qt::LeftButton, 255, 255);
    EXPECT_EQ(d.grid(30, 30).Tile, 34);
    EXPECT_EQ(d.grid(31, 30).Tile, 35);
    EXPECT_EQ(d.grid(30, 31).Tile, 50);
    EXPECT_EQ(d.grid(31, 31).Tile, 51);
    // After resizing, the grid has cells 0 to 30, so only the group's top-left cell (30, 30) is
    // inside. The view still draws the full tile, and pixel (252, 252) in the lower-right quarter
    // shows source (24, 24).
    sizeMap(31, 31); // an odd size: the group's right and lower cells fall outside
    editor.view.pointer(Qt::LeftButton, 245, 245);
    EXPECT_EQ(d.grid(30, 30).Tile, 34);
    // The preview is what a 16 x 16 tile paints with.
    EXPECT_EQ(editor.view.surface.pixel(240 + 12, 240 + 12), SquareColour(24, 24));
}

// The press at (9, 9) is square (1, 1), tile 17, and the release at (25, 17) is square (3, 2),
// tile 35, giving a 3 x 2 block. The press at (43, 20) stamps it from cell (5, 2). Each cell takes
// its picker number and source 8 pixels per step from (8, 8).
TEST_F(PaintingTest, AThreeByTwoBlockStampsPickerNumbers)
{
    loadSheet(128, 128);
    editor.picker.blockSwitch(true);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 9, 9); // tile 17
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 25, 17); // to tile 35
    editor.settle();
    ASSERT_EQ(d.BlockTopLeft, 17);
    ASSERT_EQ(d.BlockWidth, 3);
    ASSERT_EQ(d.BlockHeight, 2);
    editor.view.pointer(Qt::LeftButton, 43, 20); // cell (5, 2)
    const Integer expected[2][3] = {{17, 18, 19}, {33, 34, 35}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            const MapCell &cell = d.grid(5 + j, 2 + i);
            EXPECT_EQ(cell.Tile, expected[i][j]);
            EXPECT_EQ(cell.SrcX, 8 + 8 * j);
            EXPECT_EQ(cell.SrcY, 8 + 8 * i);
        }
    EXPECT_EQ(d.grid(8, 2).Tile, 0);
    EXPECT_TRUE(d.ViewChanged); // a block ends with a full redraw
    // Pixel (57, 25) falls in cell (7, 3), the block's last cell, which holds source (24, 16).
    EXPECT_EQ(editor.view.surface.pixel(5 * 8 + 17, 2 * 8 + 9), SquareColour(24, 16));
}

// The block runs from square (0, 0) to (4, 3), 5 x 4, with top-left tile 0.
TEST_F(PaintingTest, ABlockAtTheMapEdgeWritesOnlyCellsInsideTheGrid)
{
    loadSheet(128, 128);
    editor.picker.blockSwitch(true);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
    editor.picker.mouseUp(Qt::LeftButton, Qt::NoModifier, 33, 25); // 5 x 4 tiles
    editor.settle();
    editor.view.pointer(Qt::LeftButton, 250, 250); // cell (31, 31)
    EXPECT_EQ(d.grid(31, 31).Tile, 0);
    // Stamped at cell (29, 30), columns 29 to 31 and row 31 stay inside. Cell (31, 30) is offset
    // 2, giving tile 2, and cell (31, 31) is 16 + 2 = 18. Later columns and rows are not written.
    editor.view.pointer(Qt::LeftButton, 8 * 29, 8 * 30); // cell (29, 30)
    EXPECT_EQ(d.grid(29, 30).Tile, 0);
    EXPECT_EQ(d.grid(31, 30).Tile, 2);
    EXPECT_EQ(d.grid(31, 31).Tile, 18);
}

// `ClearMap` sets tile and source to zero in every cell, including an empty cell with tile -1. On
// a 64-pixel sheet (8 squares per row) cell (4, 4) held square (1, 1), tile 9.
TEST_F(PaintingTest, ClearScreenTurnsEveryCellIntoTileZero)
{
    loadSheet(64, 64);
    d.grid(3, 3) = {0, 0, -1};
    d.grid(4, 4) = {8, 8, 9};
    editor.ClearMap();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const MapCell &cell = d.grid(x, y);
            ASSERT_TRUE(cell.Tile == 0 && cell.SrcX == 0 && cell.SrcY == 0) << x << "," << y;
        }
    EXPECT_EQ(editor.view.surface.pixel(3 * 8 + 1, 3 * 8 + 1), SquareColour(0, 0));
}

// With 16-pixel cells scrolled to column 10 and row 4, the press at (17, 33) is on-screen cell (1,
// 2), grid cell (11, 6). `pick(6, 0)` gives tile 6 with source (48, 0).
TEST_F(PaintingTest, PaintingAfterScrollingWritesTheScrolledCell)
{
    loadSheet(128, 128);
    sizeMap(64, 64, 2);
    pick(6, 0);
    editor.view.scrollBarChanged(Qt::Horizontal, 10);
    editor.view.scrollBarChanged(Qt::Vertical, 4);
    editor.view.pointer(Qt::LeftButton, 17, 33);
    EXPECT_EQ(d.grid(11, 6).Tile, 6);
    EXPECT_EQ(editor.view.surface.pixel(17, 33), SquareColour(48, 0));
}
