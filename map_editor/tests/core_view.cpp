/*
 * Tests the map view and the editor around it. It covers the scroll range formula, the start-up
 * state, zoom and tile size changes, and the upkeep that applies scroll requests and redraws. It
 * also covers loading a tile sheet through the file dialog. Most tests use `EditorTest` and read
 * `editor.view` (surface, cell cursor, scroll bars) and the document flags `ViewChanged`,
 * `ToolsRefresh` and `MiniMapDirty`. Cells are 8 * zoom pixels, and the surface is 640 x 528.
 */
#include "map_editor/tests/editor_fixture.h"

using namespace tilemason;
using namespace tilemason::testing;

TEST(ScrollRange, OneStepMoreThanTheHiddenPart)
{
    struct Case {
        int lastIndex, zoom, client, max;
    } cases[] = {
        {63, 1, 300, 27}, // 512 - 300 = 212; 212 \ 8 + 1
        {31, 1, 640, 1},  // the map fits
        {63, 2, 640, 25}, // 1024 - 640 = 384; 384 \ 16 + 1
        {63, 2, 528, 32}, {63, 4, 640, 45},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapView::scrollRangeMax(c.lastIndex, c.zoom, c.client), c.max) << c.lastIndex << " at x" << c.zoom;
}

using ViewTest = EditorTest;

// The start-up map is 32 x 32 cells, 256 pixels each way, inside a 640 x 528 surface. Both bars
// are disabled, the horizontal maximum is 1 as for a map that fits, and no tile is selected.
TEST_F(ViewTest, StartUpState)
{
    EXPECT_EQ(editor.title, "Tilemason - New");
    EXPECT_EQ(d.grid.columns(), 32);
    EXPECT_EQ(d.grid.rows(), 32);
    EXPECT_EQ(editor.view.surface.size(), QSize(640, 528));
    EXPECT_EQ(editor.view.cellCursor.size(), QSize(8, 8));
    EXPECT_EQ(editor.view.mapFrame, QSize(256, 256));
    // 31 x 8 is below the client size: the rule disables both bars.
    EXPECT_FALSE(editor.view.horizontalScroll.Enabled);
    EXPECT_FALSE(editor.view.verticalScroll.Enabled);
    // The first upkeep laid out the ranges and handed over to the mini map.
    EXPECT_FALSE(d.ViewChanged);
    EXPECT_FALSE(d.ToolsRefresh);
    EXPECT_EQ(editor.view.horizontalScroll.Max, 1);
    EXPECT_FALSE(d.MiniMapDirty);
    EXPECT_EQ(d.SelectedTile, -1);
    EXPECT_EQ(editor.picker.LastSelectedTile, -1);
}

// Right after the zoom both bars are on, and `applyLayout` turns them off while 496 pixels fit. At
// 64 x 64 the maxima are (1024 - 640) / 16 + 1 = 25 and (1024 - 528) / 16 + 1 = 32.
TEST_F(ViewTest, ZoomEnablesBothBarsAndTheRuleDisablesThemAgain)
{
    editor.setZoom(2);
    EXPECT_TRUE(editor.view.horizontalScroll.Enabled);
    EXPECT_TRUE(editor.view.verticalScroll.Enabled);
    EXPECT_EQ(editor.view.cellCursor.size(), QSize(16, 16));
    EXPECT_EQ(editor.view.mapFrame, QSize(512, 512));
    editor.applyLayout(); // 31 x 16 = 496: below 640 and 528
    EXPECT_FALSE(editor.view.horizontalScroll.Enabled);
    EXPECT_FALSE(editor.view.verticalScroll.Enabled);
    sizeMap(64, 64); // 63 x 16 = 1008
    EXPECT_TRUE(editor.view.horizontalScroll.Enabled);
    EXPECT_TRUE(editor.view.verticalScroll.Enabled);
    EXPECT_EQ(editor.view.horizontalScroll.Max, 25);
    EXPECT_EQ(editor.view.verticalScroll.Max, 32);
}

// The cursor and picker outline follow the tile size. Cell data and the loaded selection (tile 0)
// stay.
TEST_F(ViewTest, TileSizeSwitchResizesCursorAndKeepsMapAndSelection)
{
    loadSheet(128, 64);
    d.grid(3, 4) = {16, 8, 18};
    editor.setTileSize(16);
    EXPECT_EQ(editor.view.cellCursor.size(), QSize(16, 16));
    EXPECT_EQ(editor.picker.Outline.size(), QSize(16, 16));
    EXPECT_EQ(d.grid(3, 4).Tile, 18);
    EXPECT_EQ(d.SelectedTile, 0);
    editor.setTileSize(8);
    EXPECT_EQ(editor.view.cellCursor.size(), QSize(8, 8));
}

TEST_F(ViewTest, UpkeepDoesNothingWhenNothingChanged)
{
    // With no request or flag pending, `ChangeValue` reports no work.
    EXPECT_FALSE(editor.ChangeValue());
    EXPECT_FALSE(editor.upkeepPending());
}

// The horizontal maximum at this size is 25, so 100 is refused while row 5 is within 32. The
// request is consumed and only the tools refresh is flagged.
TEST_F(ViewTest, AScrollPositionBeyondTheRangeIsDropped)
{
    loadSheet(64, 64);
    sizeMap(64, 64, 2);
    d.scrollRequest = QPoint(100, 5); // as a mini map could ask for it
    EXPECT_TRUE(editor.ChangeValue());
    EXPECT_EQ(d.ScrollX, 0);
    EXPECT_EQ(d.ScrollY, 5); // ScrollY is the view's scroll position: nothing else holds it
    EXPECT_FALSE(d.scrollRequest);
    EXPECT_TRUE(d.ToolsRefresh);
    EXPECT_FALSE(d.ViewChanged);
}

// With 16-pixel cells scrolled by 8, cell 10 appears at column 2. Cell 11 with tile -1 leaves the
// background. All other cells hold tile 0 and show square (0, 0) up to (639, 527), since the
// 1024-pixel map covers the surface.
TEST_F(ViewTest, RedrawDrawsEveryCellAtTheScrollPosition)
{
    loadSheet(64, 64);
    sizeMap(64, 64, 2);
    d.grid(10, 3) = {16, 24, 26};
    d.grid(11, 3) = {0, 0, -1}; // empty: never drawn
    editor.view.scrollBarChanged(Qt::Horizontal, 8);
    EXPECT_EQ(d.ScrollX, 8);
    const QImage &s = editor.view.surface;
    EXPECT_EQ(s.pixel((10 - 8) * 16 + 3, 3 * 16 + 3), SquareColour(16, 24));
    EXPECT_EQ(s.pixel((11 - 8) * 16 + 3, 3 * 16 + 3), MapView::Background);
    EXPECT_EQ(s.pixel(3, 3), SquareColour(0, 0));
    EXPECT_EQ(s.pixel(639, 527), SquareColour(0, 0));
    EXPECT_TRUE(d.MiniMapDirty);
    EXPECT_TRUE(d.ViewChanged);
}

// At zoom 3 cell (1, 1) covers pixels 24 to 47, and pixel 48 already belongs to cell (2, 2).
TEST_F(ViewTest, ZoomRedrawsCellsLarger)
{
    loadSheet(64, 64);
    d.grid(1, 1) = {8, 16, 17};
    editor.setZoom(3);
    EXPECT_EQ(editor.view.surface.pixel(24, 24), SquareColour(8, 16));
    EXPECT_EQ(editor.view.surface.pixel(47, 47), SquareColour(8, 16));
    EXPECT_EQ(editor.view.surface.pixel(48, 48), SquareColour(0, 0));
}

// The 256-pixel map ends at pixel 255, so pixel 256 is background. The load asks one Open dialog
// for a BMP file, with no default name and no must-exist flag.
TEST_F(ViewTest, LoadTilesDrawsEveryCellWithTileZero)
{
    loadSheet(256, 256);
    EXPECT_EQ(editor.view.surface.pixel(255, 255), SquareColour(0, 0));
    EXPECT_EQ(editor.view.surface.pixel(256, 10), MapView::Background);
    EXPECT_EQ(d.TileFile, dir.filePath("tiles.bmp"));
    EXPECT_EQ(d.SheetWidth, 256);
    EXPECT_EQ(d.SelectedTile, 0);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const FileRequest &s = dialogs.fileRequests[0].request;
    EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogMode::Open);
    EXPECT_EQ(s.title, "Open Tiles");
    EXPECT_EQ(s.defaultExtension, "bmp");
    EXPECT_EQ(mason::nameFilters(s.filters), (QStringList{"BMP files (*.bmp)", "All Files (*.*)"}));
    EXPECT_TRUE(s.defaultName.isEmpty());
    EXPECT_FALSE(s.fileMustExist);
}

// A missing file and a cancelled dialog both show the same critical message. The 64-pixel sheet
// and its file name stay.
TEST_F(ViewTest, LoadTilesFailureOrCancelShowsTheMessageAndKeepsTheSheet)
{
    loadSheet(64, 64);
    dialogs.chooseFile(dir.filePath("missing.bmp"));
    editor.loadTiles();
    dialogs.cancelFile();
    editor.loadTiles();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    for (const auto &m : dialogs.messages) {
        EXPECT_EQ(m.text, "Tiles were not found or could not be properly loaded");
        EXPECT_EQ(m.title, "Tilemason");
        EXPECT_EQ(m.icon, MessageIcon::Critical);
        EXPECT_EQ(m.buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(d.SheetWidth, 64);
    EXPECT_EQ(d.TileFile, dir.filePath("tiles.bmp"));
}

// Loading a wider sheet does not renumber cells. Cell (0, 0) keeps source (8, 8) and tile 9,
// although on 16 squares per row that source is square 17.
TEST_F(ViewTest, LoadingANewSheetKeepsTheCellsSourcePositions)
{
    loadSheet(64, 64);
    d.grid(0, 0) = {8, 8, 9};
    loadSheet(128, 128);
    EXPECT_EQ(d.grid(0, 0).SrcX, 8);
    EXPECT_EQ(d.grid(0, 0).Tile, 9);
    EXPECT_EQ(d.SheetWidth, 128);
}
