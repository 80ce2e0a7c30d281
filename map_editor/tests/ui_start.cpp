/*
 * Runs the main editor window and its tool window together through a fixture. The fixture owns a
 * temporary directory for sheet files, a ScriptedDialogs that is given file choices and records
 * message boxes, and the Start window built on it. Tests act the way a user would, through menu
 * actions, tool-window controls and mouse events. They then read the shared map state from
 * start.state() and compare grabbed pixels with SquareColour. Picking and painting need a sheet
 * loaded through loadSheet first; a picker click without one only raises a message.
 */
#include "map_editor/tests/editor_fixture.h"
#include "testsupport/mouseevents.h"

#include "map_editor/ui/picturebox.h"
#include "map_editor/ui/start.h"
#include "map_editor/ui/tools.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace tilemason;
using namespace tilemason::testing;
using namespace mason::testing;

class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settle();
    }
    // The file choice is given before the action fires, so Load Tiles takes the sheet just
    // written; settle follows so the load is complete before the test reads any state.
    void loadSheet(int width, int height)
    {
        dialogs.chooseFile(WriteSheet(dir, width, height));
        tools()->findChild<QAction *>("IDC_LOADTILES")->trigger();
        settle();
    }
    Tools *tools() { return start.tools(); }
    template <typename T> T *toolsChild(const char *name) { return tools()->findChild<T *>(name); }
    template <typename T> T *startChild(const char *name) { return start.findChild<T *>(name); }

    // Members are built in declaration order and destroyed in reverse, so dialogs exists before
    // start takes its address and outlives it.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Start start{&dialogs};
};

TEST_F(StartTest, StartUpState)
{
    EXPECT_EQ(start.windowTitle(), "Tilemason - New");
    EXPECT_TRUE(start.isVisible());
    EXPECT_TRUE(tools()->isVisible());
    // The 640 x 528 central area holds the map view, a 17-pixel vertical bar at x 624 and a
    // 17-pixel horizontal bar at y 512.
    EXPECT_EQ(start.centralWidget()->size(), QSize(640, 528));
    EXPECT_EQ(startChild<QScrollBar>("HScroll1")->geometry(), QRect(0, 512, 625, 17));
    EXPECT_EQ(startChild<QScrollBar>("VScroll1")->geometry(), QRect(624, 0, 17, 513));
    EXPECT_FALSE(startChild<QScrollBar>("HScroll1")->isEnabled());
    EXPECT_FALSE(startChild<QScrollBar>("VScroll1")->isEnabled());
    // A fresh map is 32 by 32 cells, and neither scroll bar is enabled at zoom 1.
    EXPECT_EQ(start.state().grid.columns(), 32);
    EXPECT_EQ(start.state().grid.rows(), 32);
    EXPECT_EQ(start.pos(), QPoint(0, 0));
    // The tool window starts at the main window's outer right edge, frame included, and matches
    // its height.
    EXPECT_EQ(tools()->pos(), QPoint(start.frameGeometry().width(), 0));
    EXPECT_EQ(tools()->height(), start.height());
    EXPECT_EQ(toolsChild<QLabel>("LabelSelectedTool")->text(), "Normal Paint");
    EXPECT_EQ(toolsChild<QLabel>("Label3")->text(), "0");
    EXPECT_TRUE(toolsChild<QRadioButton>("blockoption1")->isChecked());
    EXPECT_FALSE(start.mapView()->cursor().pixmap().isNull()); // the pen pointer
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(StartTest, MenusCarryTheirCaptionsShortcutsAndStates)
{
    // Each row names an action by object name and gives its caption, primary shortcut, and enabled
    // and checked states.
    struct Row {
        const char *name, *caption, *shortcut;
        bool enabled, checked;
    } rows[] = {
        {"new", "&New", "Ctrl+N", true, false},
        {"save", "&Save", "Ctrl+S", true, false},
        {"load", "&Load", "Ctrl+L", true, false},
        {"IDC_TOOLS", "Tools", "", true, false},
        {"IDC_EXPORT_BITMAP", "Export to Bitmap", "", true, false},
        {"export", "Export to C", "Ctrl+E", true, false},
        {"properties", "&Properties", "Ctrl+P", true, false},
        {"mexit", "E&xit", "Ctrl+X", true, false},
        // Nothing to undo or redo yet.
        {"undo", "&Undo", "Ctrl+Z", false, false},
        {"redo", "&Redo", "Ctrl+Shift+Z", false, false},
        {"clear", "Clear Sc&reen", "Ctrl+R", true, false},
        {"fillscreen", "&Fill Screen w/Selected Tile", "Ctrl+F", false, false},
        {"alltiles", "&Fill Screen w/All Tiles", "", false, false},
        {"normal", "&Normal Paint", "F1", true, true},
        {"paintbuck", "&Paint Bucket", "F2", false, false},
        {"IDC_TileSize", "TileSize", "", true, false},
        {"IDC_8x8", "8x8", "", true, true},
        {"IDC_16x16", "16x16", "", true, false},
        {"mcascade", "&Cascade", "Ctrl+C", true, false},
        {"ZoomMenu", "&Zoom", "", true, false},
        {"Zoomer1", "x1", "", true, false},
        {"Zoomer4", "x4", "", true, false},
        {"gethelpfile", "&Instruction Manual", "", false, false},
        {"aboutbox", "&About", "", true, false},
    };
    for (const Row &row : rows) {
        QAction *action = start.menuItem(row.name);
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text(), row.caption) << row.name;
        // shortcut() returns only the first sequence, so redo shows Ctrl+Shift+Z here while its
        // Ctrl+Y appears only in shortcuts().
        EXPECT_EQ(action->shortcut().toString(), row.shortcut) << row.name;
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.name;
        EXPECT_EQ(action->isChecked(), row.checked) << row.name;
    }
    EXPECT_FALSE(start.menuItem("Zoomer2")->isCheckable());
    EXPECT_EQ(start.menuItem("aboutbox")->property("index").toInt(), 1001);
    EXPECT_EQ(start.menuItem("redo")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    const QStringList titles = {"&File", "&Edit", "&Map", "&Tools", "&Windows", "&Help"};
    QStringList shown;
    for (QAction *menu : start.menuBar()->actions())
        shown << menu->text();
    EXPECT_EQ(shown, titles);

    struct ToolsRow {
        const char *name;
        bool enabled;
    } toolsRows[] = {{"IDC_LOADTILES", true}, {"IDC_EDITTILES", false}, {"IDC_SAVETILES", false}};
    // Without a sheet, the tool window allows only loading; editing, saving and the tool menus
    // stay disabled.
    for (const ToolsRow &row : toolsRows)
        EXPECT_EQ(toolsChild<QAction>(row.name)->isEnabled(), row.enabled) << row.name;
    EXPECT_FALSE(toolsChild<QMenu>("IDC_TOOLS")->isEnabled());
    EXPECT_FALSE(toolsChild<QMenu>("IDC_TOOLS_EXPORTS")->isEnabled());
    EXPECT_FALSE(toolsChild<QMenu>("IDC_TOOLS_TILESIZE")->isEnabled());
    EXPECT_TRUE(toolsChild<QAction>("IDC_TS_8")->isChecked());
}

TEST_F(StartTest, LoadTilesFromABmpFileShowsTheSheetEverywhere)
{
    loadSheet(256, 256);
    ASSERT_TRUE(dialogs.messages.empty());
    // Loading selects tile 0 and shows the sheet both in the picker and, as tile 0 in every cell,
    // in the map view.
    EXPECT_EQ(start.state().SelectedTile, 0);
    EXPECT_EQ(toolsChild<QLabel>("Label3")->text(), "0");
    const QImage picker = tools()->pickerBox()->grab().toImage();
    // (60, 50) lies in the 8-pixel square that starts at (56, 48).
    EXPECT_EQ(picker.pixel(60, 50), SquareColour(56, 48));
    const QImage view = start.mapView()->grab().toImage();
    EXPECT_EQ(view.pixel(100, 100), SquareColour(0, 0));
    EXPECT_EQ(toolsChild<QScrollBar>("HScroll1")->maximum(), 17);
}

TEST_F(StartTest, APickerClickShowsTheTileInThePreviewAndLabel3)
{
    loadSheet(256, 256);
    click(tools()->pickerBox(), QPoint(21, 13)); // square (2, 1)
    settle();
    // A 256-pixel sheet has 256 / 8 = 32 tiles per row, so square (2, 1) is tile 1 x 32 + 2 = 34.
    EXPECT_EQ(toolsChild<QLabel>("Label3")->text(), "34");
    const QImage preview = tools()->previewBox()->grab().toImage();
    // Square (2, 1) starts at sheet pixel (16, 8), and that is the colour the preview shows.
    EXPECT_EQ(preview.pixel(16, 16), SquareColour(16, 8));
    // The red outline marks the picked square.
    const QImage picker = tools()->pickerBox()->grab().toImage();
    // (16, 8) is the picked square's top-left corner, where the outline lies.
    EXPECT_EQ(picker.pixel(16, 8), qRgb(255, 0, 0));
}

TEST_F(StartTest, APickerClickWithoutASheetAsksForOneThroughTheDialogs)
{
    click(tools()->pickerBox(), QPoint(10, 10));
    settle();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Load a Tile Bitmap First");
    EXPECT_EQ(dialogs.messages[0].title, "Tilemason");
    // -1 means that no tile is selected.
    EXPECT_EQ(start.state().SelectedTile, -1);
    // The block switch stays Off as well.
    toolsChild<QRadioButton>("blockoption0")->click();
    settle();
    // blockoption1 stays checked after blockoption0 is clicked, so the switch refuses changes
    // while no sheet is loaded.
    EXPECT_TRUE(toolsChild<QRadioButton>("blockoption1")->isChecked());
}

TEST_F(StartTest, PaintingWithTheMouseWritesCellsAndRecoloursTheCursor)
{
    loadSheet(128, 128);
    // A 128-pixel sheet has 16 tiles per row, so (25, 1) falls in square (3, 0), which is tile 3.
    click(tools()->pickerBox(), QPoint(25, 1)); // tile 3
    start.menuItem("Zoomer2")->trigger();
    settle();
    PictureBox *view = start.mapView();
    // At zoom 2 each 8-pixel cell covers 16 screen pixels: (37, 20) is cell (2, 1) and the drag to
    // (53, 20) reaches cell (3, 1), so both cells get tile 3.
    press(view, QPoint(37, 20));
    move(view, QPoint(53, 20), Qt::LeftButton);
    settle();
    EXPECT_EQ(start.state().grid(2, 1).Tile, 3);
    EXPECT_EQ(start.state().grid(3, 1).Tile, 3);
    // The cursor outline is white while the button is held and turns blue on release.
    EXPECT_EQ(view->outlines[1].colour, QColor(255, 255, 255));
    release(view, QPoint(53, 20));
    settle();
    EXPECT_EQ(view->outlines[1].colour, QColor(0, 0, 255));
    const QImage shown = view->grab().toImage();
    // (40, 24) lies inside cell (2, 1), which shows sheet square (24, 0), tile 3.
    EXPECT_EQ(shown.pixel(40, 24), SquareColour(24, 0));
    // Label1 and Label2 show the cursor's column and row.
    EXPECT_EQ(toolsChild<QLabel>("Label1")->text(), "3");
    EXPECT_EQ(toolsChild<QLabel>("Label2")->text(), "1");

    // The right button moves the cursor but never paints.
    press(view, QPoint(100, 100), Qt::RightButton);
    release(view, QPoint(100, 100), Qt::RightButton);
    settle();
    EXPECT_EQ(start.state().grid(6, 6).Tile, 0);
    // At 16 pixels per cell, (100, 100) is cell (6, 6), whose outline starts at (96, 96).
    EXPECT_EQ(view->outlines[1].rect, QRect(96, 96, 16, 16));
}

TEST_F(StartTest, ZoomMenuEnablesBothScrollBars)
{
    start.menuItem("Zoomer2")->trigger();
    settle();
    EXPECT_TRUE(startChild<QScrollBar>("HScroll1")->isEnabled());
    EXPECT_TRUE(startChild<QScrollBar>("VScroll1")->isEnabled());
    EXPECT_EQ(start.state().Zoom, 2);
    start.menuItem("IDC_16x16")->trigger();
    settle();
    EXPECT_TRUE(start.menuItem("IDC_16x16")->isChecked());
    EXPECT_FALSE(start.menuItem("IDC_8x8")->isChecked());
    // A 16-pixel tile at zoom 2 makes a 32 x 32 cursor outline.
    EXPECT_EQ(start.mapView()->outlines[1].rect.size(), QSize(32, 32));
    // The switch's scroll-bar rule disables them again for a map that fits.
    EXPECT_FALSE(startChild<QScrollBar>("HScroll1")->isEnabled());
}

TEST_F(StartTest, TheToolWindowFollowsTheMainWindowsPlaceAndMinimisedState)
{
    start.move(100, 50);
    settle();
    // The tool window's x is the main window's x plus its outer width, after a move and after a
    // resize.
    EXPECT_EQ(tools()->pos(), QPoint(100 + start.frameGeometry().width(), 50));
    // A wider window moves no corner, yet its right edge moved: the resize
    // alone brings the tool window along.
    start.resize(start.maximumWidth(), start.height() + 8);
    settle();
    EXPECT_GT(start.width(), 640);
    EXPECT_EQ(tools()->pos(), QPoint(100 + start.frameGeometry().width(), 50));
    // The main window grows no wider than leaves the tool window room on the
    // screen, maximised too.
    EXPECT_EQ(start.maximumWidth() + (start.frameGeometry().width() - start.width()) + tools()->frameGeometry().width(),
              start.screen()->availableGeometry().width());
    start.setWindowState(Qt::WindowMinimized);
    settle();
    // Minimising the main window also minimises the tool window, and restoring the main window
    // restores it.
    EXPECT_TRUE(tools()->windowState() & Qt::WindowMinimized);
    start.setWindowState(Qt::WindowNoState);
    start.move(30, 20);
    settle();
    EXPECT_FALSE(tools()->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(tools()->pos(), QPoint(30 + start.frameGeometry().width(), 20));
    start.menuItem("mcascade")->trigger();
    settle();
    EXPECT_EQ(start.pos(), QPoint(0, 0));
    EXPECT_EQ(tools()->pos(), QPoint(start.frameGeometry().width(), 0));
}

TEST_F(StartTest, AMiniMapClickMovesTheMainView)
{
    loadSheet(64, 64);
    MapDefines &d = start.state();
    // A 64 by 64 grid at zoom 2 is larger than the view, which leaves the scroll bars a range to
    // move in.
    d.grid.resize(64, 64);
    start.editor().ApplyMapLayout();
    start.menuItem("Zoomer2")->trigger();
    settle();
    click(tools()->miniMap(), QPoint(60, 40));
    settle();
    EXPECT_EQ(startChild<QScrollBar>("HScroll1")->value(), 10);
    EXPECT_EQ(startChild<QScrollBar>("VScroll1")->value(), 4);
    // The mini map's view outline sits at twice the scroll position: 10, 4 gives (20, 8).
    EXPECT_EQ(tools()->miniMap()->outlines[0].rect.topLeft(), QPoint(20, 8));
    // Dragging on the main window's own scroll bar moves the view too.
    startChild<QScrollBar>("HScroll1")->setValue(12);
    settle();
    // Setting the scroll bar writes ScrollX, and the mini map outline follows: 12 gives (24, 8).
    EXPECT_EQ(d.ScrollX, 12);
    EXPECT_EQ(tools()->miniMap()->outlines[0].rect.topLeft(), QPoint(24, 8));
}

TEST_F(StartTest, TypingIntoACornerBoxIsUndone)
{
    loadSheet(128, 128);
    QLineEdit *text1 = toolsChild<QLineEdit>("Text1");
    const QString before = text1->text();
    QTest::keyClicks(text1, "77");
    // Text1 refuses typing; after the keys it holds its earlier text again.
    EXPECT_EQ(text1->text(), before);
}

TEST_F(StartTest, ClearScreenShowsTileZeroEverywhere)
{
    loadSheet(64, 64);
    // Cell (1, 1) is changed first, so the clear has something to put back.
    start.state().grid(1, 1) = {0, 0, -1};
    start.menuItem("clear")->trigger();
    settle();
    EXPECT_EQ(start.state().grid(1, 1).Tile, 0);
    // At zoom 1, pixel (12, 12) lies in cell (1, 1), which has to show sheet square (0, 0), tile
    // 0.
    EXPECT_EQ(start.mapView()->grab().toImage().pixel(12, 12), SquareColour(0, 0));
}

TEST_F(StartTest, ExitClosesBothWindows)
{
    start.menuItem("mexit")->trigger();
    EXPECT_FALSE(start.isVisible());
    EXPECT_FALSE(tools()->isVisible());
}
