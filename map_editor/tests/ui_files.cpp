/*
 * Drives the real windows' File menu and the About item with a 128 x 64 sheet written into a
 * temporary directory. Covered are Save, Load, C and bitmap export, Clear, a rejected map file,
 * New and Properties. DrivenPropertiesDialogs opens the real MapProperties dialog and lets each
 * test act in it through drive, then returns the dialog's own answer. For each test, FileMenu
 * points the bitmap export directory at the temporary directory and restores the previous one in
 * TearDown.
 */
#include "map_editor/tests/editor_fixture.h"
#include "map_editor/tests/mapfixtures.h"
#include "testsupport/mouseevents.h"

#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/ui/aboutbox.h"
#include "map_editor/ui/mapproperties.h"
#include "map_editor/ui/picturebox.h"
#include "map_editor/ui/start.h"
#include "map_editor/ui/tools.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tilemason;
using namespace tilemason::testing;
using namespace mason::testing;

namespace {

// Scripted dialogs that answer the map properties dialog by working the real
// one: it is opened (not modally) and handed to the test's drive function.
class DrivenPropertiesDialogs : public ScriptedDialogs {
public:
    // Counts each opening in shown and sets mode to 0 when the first size option is enabled, as
    // for New, or to 1 when it is disabled, as for Properties.
    std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) override
    {
        MapProperties dialog(request, *this);
        dialog.show();
        ++shown;
        mode = dialog.sizeOptions[0]->isEnabled() ? 0 : 1;
        if (drive)
            drive(dialog);
        // The answer is read only after drive has run, so it reflects whatever the test clicked or
        // typed.
        return dialog.answer();
    }
    std::function<void(MapProperties &)> drive; // what the user does in the open dialog
    int shown = 0;
    int mode = -1;
};

class FileMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QCoreApplication::processEvents();
        // The previous directory is kept so TearDown can restore it and later tests are not
        // affected.
        exportDirectory = bitmapExportDirectory();
        setBitmapExportDirectory(dir.path());
    }
    void TearDown() override { setBitmapExportDirectory(exportDirectory); }

    // A 128 x 64 sheet is 16 x 8 squares of 8 pixels.
    void loadSheet()
    {
        dialogs.chooseFile(WriteSheet(dir, 128, 64));
        start.tools()->findChild<QAction *>("IDC_LOADTILES")->trigger();
        QCoreApplication::processEvents();
        // SelectedTile is -1 while no sheet is loaded, so this proves Load Tiles took the file.
        ASSERT_NE(start.state().SelectedTile, -1);
        // The sheet is where these tests start from, not a change to ask about.
        start.editor().startHistory();
    }
    void run(const char *item)
    {
        start.menuItem(item)->trigger();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QString exportDirectory;
    DrivenPropertiesDialogs dialogs;
    Start start{&dialogs};
};

} // namespace

TEST_F(FileMenu, SaveLoadAndExportThroughTheMenus)
{
    loadSheet();
    // Pick tile 3 (fourth square of the top row) and paint it into cell (2, 1).
    dialogs.messages.clear();
    // Sets the picked tile directly: SelSrcX 24 and the updateblit call at (24, 0) point at the
    // fourth square of the top row, matching tile 3.
    start.state().SelectedTile = start.state().CurrentTile = 3;
    start.state().SelSrcX = 24;
    start.editor().picker.updateblit(Qt::LeftButton, Qt::NoModifier, 24, 0);
    // (19, 13) lies in cell (2, 1) at 8 pixels per cell: 19 / 8 = 2 and 13 / 8 = 1.
    click(start.mapView(), QPoint(2 * 8 + 3, 8 + 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(start.state().grid(2, 1).Tile, 3);

    const QString mapPath = dir.filePath("castle.map");
    dialogs.chooseFile(mapPath);
    run("save");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{mapPath + " was succesfully saved"});
    EXPECT_EQ(start.windowTitle(), "Tilemason - New"); // the title follows at the next view reset
    // The saved file ends with the map's name line.
    EXPECT_TRUE(readAll(mapPath).endsWith(",\r\ncastle.map\r\n"));

    dialogs.chooseFile(dir.filePath("castle.c"));
    run("export");
    const QByteArray c = readAll(dir.filePath("castle.c"));
    EXPECT_TRUE(c.startsWith("const u8 castle[ 32 * 32 ] = {\r\n0x00,"));
    // The row with tile 3 in its third entry is row 1, so the C array is laid out row by row.
    EXPECT_TRUE(c.contains("\r\n0x00,0x00,0x03,0x00,")); // row 1 holds tile 3 in column 2
    EXPECT_EQ(dialogs.fileRequests.back().request.defaultName, "castle.c");

    // No file name is queued for the bitmap export; castle.bmp is looked for in the export
    // directory set in SetUp.
    run("IDC_EXPORT_BITMAP");
    const QImage bitmap(dir.filePath("castle.bmp"));
    ASSERT_FALSE(bitmap.isNull());
    // Both images are converted to RGB32 first, because a BMP read back can come in a different
    // format from the view image.
    EXPECT_EQ(bitmap.convertToFormat(QImage::Format_RGB32), start.viewImage().convertToFormat(QImage::Format_RGB32));
    // Pixel (17, 9) lies in cell (2, 1), so it must carry the colour of source square (24, 0).
    EXPECT_EQ(bitmap.pixel(2 * 8 + 1, 8 + 1), SquareColour(24, 0));

    // Clear the map, then load it back, throwing the cleared map away.
    run("clear");
    ASSERT_EQ(start.state().grid(2, 1).Tile, 0);
    // Discard answers the unsaved-changes question that loading raises after Clear.
    dialogs.messageAnswers = {MessageAnswer::Discard};
    dialogs.chooseFile(mapPath);
    run("load");
    EXPECT_EQ(start.state().grid(2, 1).Tile, 3);
    EXPECT_EQ(start.windowTitle(), "Tilemason - castle.map");
    EXPECT_EQ(start.mapView()->grab().toImage().pixel(2 * 8 + 1, 8 + 1), SquareColour(24, 0));
}

TEST_F(FileMenu, BadMapFileLeavesTheWindowAsItWas)
{
    loadSheet();
    const QString bad = dir.filePath("bad.map");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds the sheet path and then 5000 and 5000 as the map size.
    file.write(dir.filePath("tiles.bmp").toUtf8() + "\r\n 5000 \r\n 5000 \r\n");
    file.close();
    const QImage before = start.viewImage();
    dialogs.messages.clear();
    dialogs.chooseFile(bad);
    run("load");
    // The load is refused without any message box, and the 32 x 32 map, the title and the drawn
    // view stay as they were.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(start.state().MaxX(), 31);
    EXPECT_EQ(start.state().grid.columns(), 32);
    EXPECT_EQ(start.windowTitle(), "Tilemason - New");
    EXPECT_EQ(start.viewImage(), before);
}

TEST_F(FileMenu, NewAsksForTheSizeAndMakesTheGrid)
{
    loadSheet();
    start.state().grid(0, 0).Tile = 9;
    dialogs.drive = [](MapProperties &dialog) {
        QTest::mouseClick(dialog.sizeOptions[4], Qt::LeftButton);
        dialog.customWidthBox->setText("300");
        dialog.customHeightBox->setText("200");
        dialog.nameBox->setText("field");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    run("new");
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(dialogs.mode, 0);
    // The custom 300 x 200 entry ends as a 37 x 25 grid. MaxX and MaxY are the last column and
    // row, one less than the counts.
    EXPECT_EQ(start.state().MaxX(), 36);
    EXPECT_EQ(start.state().MaxY(), 24);
    EXPECT_EQ(start.state().grid.columns(), 37);
    EXPECT_EQ(start.state().grid.rows(), 25);
    EXPECT_EQ(start.state().grid(0, 0).Tile, 0);
    EXPECT_EQ(start.windowTitle(), "Tilemason - field");
}

// Cancelling the properties dialog after New still empties the map but keeps its 32 x 32 size.
TEST_F(FileMenu, NewCancelledStillClearsTheMap)
{
    loadSheet();
    start.state().grid(4, 4).Tile = 9;
    dialogs.drive = [](MapProperties &dialog) {
        QTest::mouseClick(dialog.sizeOptions[3], Qt::LeftButton);
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    };
    run("new");
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(start.state().MaxX(), 31);
    EXPECT_EQ(start.state().grid.columns(), 32);
    EXPECT_EQ(start.state().grid(4, 4).Tile, 0);
}

TEST_F(FileMenu, PropertiesRenamesAndKeepsTheMap)
{
    loadSheet();
    start.state().grid(4, 4).Tile = 9;
    dialogs.drive = [](MapProperties &dialog) {
        EXPECT_FALSE(dialog.customWidthBox->isEnabled());
        dialog.nameBox->setText("renamed");
        // Return in the name box accepts the dialog as OK would.
        QTest::keyClick(dialog.nameBox, Qt::Key_Return);
    };
    run("properties");
    // Mode 1 shows that Properties opened the dialog with the size options disabled.
    EXPECT_EQ(dialogs.mode, 1);
    EXPECT_EQ(start.state().MapName, "renamed");
    EXPECT_EQ(start.windowTitle(), "Tilemason - renamed");
    EXPECT_EQ(start.state().grid(4, 4).Tile, 9);
    EXPECT_EQ(start.state().MaxX(), 31);
}

TEST_F(FileMenu, AboutTwiceShowsOneBox)
{
    run("aboutbox");
    run("aboutbox");
    // Both triggers must have left a single AboutBox child of the main window.
    const QList<AboutBox *> boxes = start.findChildren<AboutBox *>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_FALSE(boxes[0]->isModal());
    boxes[0]->close();
}
