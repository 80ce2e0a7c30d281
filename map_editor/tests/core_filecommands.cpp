/*
 * Tests the Save, Load, Export C and Export Bitmap commands run through an Editor wired to
 * ScriptedDialogs. Each test queues file choices or cancels on the dialogs and runs a command. It
 * then checks the file dialog requests made, the one message shown, the editor state and the bytes
 * on disk. The fixture writes a 128 x 64 tile sheet into a temporary directory. Failure cases
 * check that a refused, cancelled or failed command leaves the map, the state and any existing
 * file as they were.
 */
#include "map_editor/tests/editor_fixture.h"
#include "map_editor/tests/mapfixtures.h"

#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/editor.h"
#include "map_editor/core/filecommands.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/core/qtmapfile.h"
#include "map_editor/tests/support/scriptedmapdialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

using namespace tilemason;

namespace {

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT ends SetUp early when the temporary directory could not be made, so no test
        // writes elsewhere.
        ASSERT_TRUE(dir.isValid());
        editor.Start();
        sheet = tilemason::testing::WriteSheet(dir, 128, 64);
    }

    // Runs the Load Tiles command with a queued file choice, then starts a fresh history and
    // empties the logs. Later checks therefore see only what the test's own command did.
    void loadTiles(const QString &path)
    {
        dialogs.chooseFile(path);
        editor.loadTiles();
        // A load that worked leaves a tile picked, so SelectedTile is no longer -1.
        ASSERT_NE(editor.state.SelectedTile, -1);
        // The sheet is where these tests start from, not a change to ask about.
        editor.startHistory();
        dialogs.messages.clear();
        dialogs.fileRequests.clear();
    }

    // Some tiles in the grid, an empty cell among them.
    void paintSome()
    {
        // Tile (x + 3y) % 100 gives every cell a known number, for example 3 at (0, 1) and 11 at
        // (5, 2), and cell (3, 4) is then emptied with -1.
        MapGrid &grid = editor.state.grid;
        for (int x = 0; x < grid.columns(); ++x)
            for (int y = 0; y < grid.rows(); ++y)
                grid(x, y).Tile = static_cast<Integer>((x + 3 * y) % 100);
        grid(3, 4).Tile = -1;
    }

    // Records a test failure unless exactly one message was shown. It returns the last message, or
    // a fixed "(no message)" entry when there is none, so the field checks that follow fail
    // readably instead of reading an empty list.
    const Message &onlyMessage()
    {
        EXPECT_EQ(dialogs.messages.size(), 1u) << qPrintable(dialogs.messageTexts().join(" | "));
        // Static so the returned reference stays valid after the function returns.
        static const Message none{"(no message)", "", MessageIcon::None, MessageButtons::Ok};
        return dialogs.messages.empty() ? none : dialogs.messages.back();
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Members are built in declaration order and destroyed in reverse, so dialogs exists before
    // editor is given it and outlives it.
    Editor editor{dialogs};
    QString sheet;
};

} // namespace

TEST_F(FileCommands, EveryCommandThatNeedsTilesRefusesWithoutThem)
{
    struct Case {
        void (*command)(Editor &);
        const char *message;
    };
    // SaveMap returns a result and so does not convert to void(*)(Editor &), which is why it is
    // wrapped in a lambda while exportC and exportBitmap convert directly.
    const Case cases[] = {
        {[](Editor &e) { SaveMap(e); }, "Load a TileSet First"},
        {exportC, "At Least Load a Tileset first!!"},
        {exportBitmap, "At Least Load a Tileset first!!"},
    };
    // The bitmap export is aimed at the temporary directory, so an export that wrongly went ahead
    // would show as an extra file there.
    setBitmapExportDirectory(dir.path());
    for (const Case &c : cases) {
        dialogs.messages.clear();
        c.command(editor);
        const Message &message = onlyMessage();
        EXPECT_EQ(message.text, c.message);
        EXPECT_EQ(message.title, "Tilemason");
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
        EXPECT_EQ(message.modality, MessageModality::Application);
    }
    // None of the commands got as far as a file dialog, and the directory still holds only the
    // sheet.
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains("tiles.bmp"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(FileCommands, SaveAsksWithTheMapNameAndWritesTheFile)
{
    loadTiles(sheet);
    paintSome();
    dialogs.chooseFile(dir.filePath("castle")); // the dialog adds the default extension
    SaveMap(editor);

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const ScriptedDialogs::FileDialog &dialog = dialogs.fileRequests[0];
    EXPECT_EQ(dialog.mode, FileDialogMode::Save);
    EXPECT_EQ(dialog.request.title, "Open Map");
    EXPECT_EQ(mason::nameFilters(dialog.request.filters), (QStringList{"Map files (*.map)", "All Files (*.*)"}));
    EXPECT_EQ(dialog.request.defaultExtension, "map");
    EXPECT_EQ(dialog.request.defaultName, "New");
    EXPECT_TRUE(dialog.request.confirmOverwrite);

    const QString path = dir.filePath("castle.map");
    // The message carries the full path with the extension the dialog added.
    EXPECT_EQ(onlyMessage().text, path + " was succesfully saved");
    EXPECT_EQ(onlyMessage().title, "Tilemason");
    // MapName keeps only the file name, without its directory.
    EXPECT_EQ(editor.state.MapName, "castle.map");
    EXPECT_EQ(editor.title, "Tilemason - New"); // until the next view reset
    EXPECT_EQ(readAll(path), asQBytes(formatMapFile(mapDocument(editor.state))));
    // The file opens with the sheet path, then MaxX and MaxY (31 for the default 32 x 32), then
    // the tiles column by column: cells (0, 0), (0, 1) and (0, 2) hold 0, 3 and 6.
    EXPECT_TRUE(readAll(path).startsWith(sheet.toUtf8() + "\r\n 31 \r\n 31 \r\n0,3,6,"));
}

TEST_F(FileCommands, FailedSaveSaysSoAndKeepsThePreviousFile)
{
    loadTiles(sheet);
    const QString existing = dir.filePath("old.map");
    ASSERT_TRUE(writeAll(existing, "previous"));

    dialogs.cancelFile();
    // A cancelled Save dialog is reported as a failure with the critical icon.
    SaveMap(editor);
    EXPECT_EQ(onlyMessage().text, " Map was not saved");
    EXPECT_EQ(onlyMessage().icon, MessageIcon::Critical);
    EXPECT_EQ(onlyMessage().title, "Tilemason");
    EXPECT_EQ(editor.state.MapName, "New"); // the cancelled dialog assigned nothing

    dialogs.messages.clear();
    QDir(dir.path()).mkdir("old.map.d");
    // The chosen path is a directory, so writing it fails; the check after it shows the attempts
    // did not touch old.map either.
    dialogs.chooseFile(dir.filePath("old.map.d")); // a directory cannot be written as a file
    SaveMap(editor);
    EXPECT_EQ(onlyMessage().text, " Map was not saved");
    EXPECT_EQ(readAll(existing), "previous");
}

TEST_F(FileCommands, SaveThenLoadGivesTheMapBack)
{
    loadTiles(sheet);
    paintSome();
    // Snapshot of the tiles taken before the map is replaced, to compare after the round trip.
    const std::vector<int> painted = tilesColumnMajor(editor.state.grid);
    const QString path = dir.filePath("castle.map");
    dialogs.chooseFile(path);
    SaveMap(editor);

    // Replace everything: another sheet, another size, another name.
    loadTiles(tilemason::testing::WriteSheet(dir, 64, 64, "other.bmp"));
    // Size and name are changed along with the sheet, so each restored field must really come from
    // the file.
    editor.state.grid.resize(10, 5);
    editor.state.MapName = "other";
    dialogs.messages.clear();

    dialogs.chooseFile(path);
    LoadMap(editor);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogMode::Open);
    EXPECT_TRUE(dialogs.fileRequests[0].request.fileMustExist);
    EXPECT_EQ(dialogs.fileRequests[0].request.title, "Open Map");

    const MapDefines &d = editor.state;
    EXPECT_EQ(d.MaxX(), 31);
    EXPECT_EQ(d.MaxY(), 31);
    EXPECT_EQ(d.grid.columns(), 32);
    EXPECT_EQ(tilesColumnMajor(d.grid), painted);
    // The sheet is 128 pixels wide, so it has 16 tiles a row. Cell (5, 2) holds (5 + 6) % 100 =
    // 11, so SrcX is 11 * 8 = 88 and SrcY is 0.
    EXPECT_EQ(d.grid(5, 2).SrcX, (11 % 16) * 8); // tile 11 in a sheet of 16 tiles a row
    EXPECT_EQ(d.grid(5, 2).SrcY, 0);
    EXPECT_EQ(d.MapName, "castle.map");
    EXPECT_EQ(editor.title, "Tilemason - castle.map");
    // The sheet path comes from the map file's first line, replacing other.bmp.
    EXPECT_EQ(d.TileFile, sheet);
    EXPECT_EQ(d.SheetWidth, 128);
    EXPECT_EQ(d.tileSheet.size(), QSize(128, 64));
    EXPECT_EQ(d.SelectedTile, 0); // the sheet's top-left tile is picked
    // The view shows the loaded map: cell (1, 0) holds tile 1 of the sheet.
    const QImage tileImage = d.tileSheet.copy(8, 0, 8, 8);
    // Cell (1, 0) holds tile 1, the sheet area starting at pixel 8, and at the default zoom it
    // sits at view pixels 8 to 15.
    EXPECT_EQ(editor.view.surface.copy(8, 0, 8, 8), tileImage);
}

TEST_F(FileCommands, FailedLoadKeepsThePreviousMapEntirely)
{
    loadTiles(sheet);
    paintSome();
    editor.state.MapName = "kept.map";
    const std::vector<int> before = tilesColumnMajor(editor.state.grid);
    // A file with a picture's suffix but text content, for the case where the sheet named in a map
    // cannot be decoded.
    const QString textSheet = dir.filePath("notes.bmp");
    ASSERT_TRUE(writeAll(textSheet, "not a picture"));

    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const QByteArray head = sheet.toUtf8() + "\r\n";
    // Each case spoils the map file in one way, from unreadable bytes to a good header naming a
    // missing or undecodable sheet.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ffffffff")},
        {"truncated", head + " 63 \r\n"},
        {"huge size", head + " 32000 \r\n 32000 \r\n0,\r\n"},
        {"beyond 16 bits", head + " 99999 \r\n 1 \r\n0,\r\n"},
        {"negative size", head + "-5 \r\n 3 \r\n0,\r\n"},
        {"malformed size", head + " 6x4 \r\n 3 \r\n0,\r\n"},
        {"tile beyond 16 bits", head + " 1 \r\n 1 \r\n1,2,70000,\r\n"},
        {"missing tile sheet", dir.filePath("gone.bmp").toUtf8() + "\r\n 1 \r\n 1 \r\n0,\r\n"},
        {"tile sheet not a picture", textSheet.toUtf8() + "\r\n 1 \r\n 1 \r\n0,\r\n"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("bad.map");
        ASSERT_TRUE(writeAll(path, c.bytes));
        dialogs.chooseFile(path);
        LoadMap(editor);
        const MapDefines &d = editor.state;
        // A failed load shows no message. The checks after it confirm that the size, tiles, name,
        // sheet path and sheet image are all those from before.
        EXPECT_TRUE(dialogs.messages.empty()) << c.what;
        EXPECT_EQ(d.MaxX(), 31) << c.what;
        EXPECT_EQ(d.MaxY(), 31) << c.what;
        EXPECT_EQ(tilesColumnMajor(d.grid), before) << c.what;
        EXPECT_EQ(d.MapName, "kept.map") << c.what;
        EXPECT_EQ(d.TileFile, sheet) << c.what;
        EXPECT_EQ(d.SheetWidth, 128) << c.what;
        EXPECT_EQ(d.tileSheet.size(), QSize(128, 64)) << c.what;
    }
    dialogs.cancelFile();
    // Cancelling the Open dialog changes nothing either.
    LoadMap(editor);
    EXPECT_EQ(editor.state.MapName, "kept.map");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileCommands, ExportCWritesTheArrayAndReports)
{
    loadTiles(sheet);
    paintSome();
    // An upper-case name shows that the default file name drops ".MAP" ignoring case, giving
    // CASTLE.c.
    editor.state.MapName = "CASTLE.MAP";
    dialogs.chooseFile(dir.filePath("level1"));
    exportC(editor);

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    const FileRequest &request = dialogs.fileRequests[0].request;
    EXPECT_EQ(dialogs.fileRequests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(request.title, "Export C");
    EXPECT_EQ(mason::nameFilters(request.filters), (QStringList{"C files (*.c)", "All Files (*.*)"}));
    EXPECT_EQ(request.defaultExtension, "c");
    EXPECT_EQ(request.defaultName, "CASTLE.c");
    EXPECT_TRUE(request.confirmOverwrite);

    const QString path = dir.filePath("level1.c");
    EXPECT_EQ(onlyMessage().text, path + " was successfuly exported");
    EXPECT_EQ(onlyMessage().title, "tilemason"); // the application's own title
    const QByteArray text = readAll(path);
    EXPECT_EQ(text, asQBytes(formatCExport(mapDocument(editor.state))));
    // The C array runs row by row, so its first entries are cells (0, 0), (1, 0) and (2, 0),
    // holding 0, 1 and 2.
    EXPECT_TRUE(text.startsWith("const u8 CASTLE[ 32 * 32 ] = {\r\n0x00,0x01,0x02,"));
}

TEST_F(FileCommands, FailedExportCSaysSo)
{
    loadTiles(sheet);
    // Two answers are queued: the first export gets the cancel and the second gets a path in a
    // missing directory, and both report the same failure.
    dialogs.cancelFile();
    dialogs.chooseFile(dir.filePath("missing/dir/x.c"));
    for (int i = 0; i < 2; ++i) {
        dialogs.messages.clear();
        exportC(editor);
        EXPECT_EQ(onlyMessage().text, "Map was not exported");
        EXPECT_EQ(onlyMessage().title, "Tilemason");
        EXPECT_EQ(onlyMessage().icon, MessageIcon::Critical);
    }
}

TEST_F(FileCommands, ExportBitmapSavesTheViewInTheStartDirectory)
{
    loadTiles(sheet);
    paintSome();
    // Redrawn first so the view surface the export saves is current for the comparison.
    editor.RedrawMap();
    const QString before = bitmapExportDirectory();
    setBitmapExportDirectory(dir.path());
    exportBitmap(editor);
    const QString path = dir.filePath("New.bmp");
    QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), editor.view.surface.convertToFormat(QImage::Format_RGB32));

    // The second export must overwrite New.bmp with the zoomed view, still without any message.
    editor.setZoom(2); // another picture, same file
    exportBitmap(editor);
    saved = QImage(path);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), editor.view.surface.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(dialogs.messages.empty());

    setBitmapExportDirectory(dir.filePath("not/there"));
    exportBitmap(editor);
    // The failure message begins with the full path that could not be written.
    EXPECT_TRUE(onlyMessage().text.startsWith(dir.filePath("not/there/New.bmp") + " could not be written"));
    EXPECT_EQ(onlyMessage().title, "Tilemason");
    // The export directory is process-wide, so it is restored for later tests.
    setBitmapExportDirectory(before);
}

// The tile sheet is read, never written: no save or export replaces it,
// whichever name reaches it.
TEST_F(FileCommands, NoCommandWritesOverTheTileSheet)
{
    loadTiles(sheet);
    const QByteArray before = readAll(sheet);
    // The link target is relative, so link.bmp resolves to the sheet in the same directory;
    // comparing path text alone would not catch it.
    ASSERT_TRUE(QFile::link("tiles.bmp", dir.filePath("link.bmp")));

    // Both the sheet's own path and a link to it are refused by Save and by Export C, and the
    // refused Save leaves MapName unchanged.
    for (const QString &chosen : {sheet, dir.filePath("link.bmp")}) {
        dialogs.messages.clear();
        dialogs.chooseFile(chosen);
        SaveMap(editor);
        EXPECT_EQ(onlyMessage().text, " Map was not saved");
        EXPECT_EQ(editor.state.MapName, "New");

        dialogs.messages.clear();
        dialogs.chooseFile(chosen);
        exportC(editor);
        EXPECT_EQ(onlyMessage().text, "Map was not exported");
    }

    dialogs.messages.clear();
    // The name "tiles" would make the bitmap export land on tiles.bmp in the export directory,
    // which is the sheet itself.
    editor.state.MapName = "tiles";
    const QString startDirectory = bitmapExportDirectory();
    setBitmapExportDirectory(dir.path());
    exportBitmap(editor);
    setBitmapExportDirectory(startDirectory);
    EXPECT_TRUE(onlyMessage().text.contains("tiles.bmp is also an input")) << qPrintable(onlyMessage().text);

    EXPECT_EQ(readAll(sheet), before);
    // Only the link and the sheet remain, hidden files included, so no failed write left anything
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"link.bmp", "tiles.bmp"}));
}
