#include "testsupport/childrun.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/tests/editor_fixture.h"
#include "map_editor/tests/mapfixtures.h"
#include "testsupport/picturefixtures.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <vector>

using namespace tilemason;

namespace {} // namespace

TEST(MapFileFormat, WritesTheFiveLines)
{
    const QByteArray text = formatMapFile(castleMap("/maps/tiles.bmp"), "castle.map");
    EXPECT_EQ(text, QByteArray("/maps/tiles.bmp\r\n 1 \r\n 1 \r\n5,7,6,-1,\r\ncastle.map\r\n"));
}

TEST(MapFileFormat, SizeLinesKeepTheSignPosition)
{
    MapDefines state;
    state.TileFile = "t.bmp";
    state.grid.resize(64, 1);
    const QList<QByteArray> lines = formatMapFile(state, "n").split('\n');
    EXPECT_EQ(lines[1], " 63 \r");
    EXPECT_EQ(lines[2], " 0 \r");
    EXPECT_EQ(lines[3].count(','), 64);
}

TEST(MapFileNames, SplitAtEitherSeparator)
{
    struct Case {
        const char *path;
        const char *file;
        const char *name;
    };
    const Case cases[] = {
        {"/home/u/my.level.map", "my.level.map", "my"},
        {"C:\\maps\\castle.map", "castle.map", "castle"},
        {"/mixed\\dir/also\\town.MAP", "town.MAP", "town"},
        {"noext", "noext", "noext"},
        {"/dir/.hidden", ".hidden", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileNameOfPath(c.path), c.file) << c.path;
        EXPECT_EQ(mapNameFromPath(c.path), c.name) << c.path;
    }
}

TEST(MapFileRoundTrip, SaveThenLoadGivesEveryCellBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sheet = tilemason::testing::WriteSheet(dir, 128, 64);
    MapDefines state;
    state.TileFile = sheet;
    state.grid.resize(37, 25);
    for (int x = 0; x < 37; ++x)
        for (int y = 0; y < 25; ++y)
            state.grid(x, y).Tile = static_cast<Integer>((x * 31 + y * 7) % 140 - 1); // includes -1 and > 127
    const QString path = dir.filePath("round.map");
    QString error;
    ASSERT_TRUE(saveMapFile(path, state, "round.map", &error)) << qPrintable(error);

    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << qPrintable(error);
    EXPECT_EQ(map->file.tileFile, sheet);
    EXPECT_EQ(map->name, "round.map");
    EXPECT_EQ(map->file.maxX, 36);
    EXPECT_EQ(map->file.maxY, 24);
    ASSERT_EQ(map->grid.columns(), 37);
    ASSERT_EQ(map->grid.rows(), 25);
    EXPECT_EQ(tilesColumnMajor(map->grid), tilesColumnMajor(state.grid));
    // 16 tiles a row in a 128-pixel-wide sheet; -1 gives (-8, 0), never drawn.
    for (int x = 0; x < 37; ++x) {
        for (int y = 0; y < 25; ++y) {
            const MapCell &cell = map->grid(x, y);
            EXPECT_EQ(cell.SrcX, (cell.Tile % 16) * 8);
            EXPECT_EQ(cell.SrcY, (cell.Tile / 16) * 8);
        }
    }

    MapDefines loaded;
    applyLoadedMap(loaded, *map);
    EXPECT_EQ(loaded.MaxX(), 36);
    EXPECT_EQ(loaded.MaxY(), 24);
    EXPECT_EQ(loaded.MapName, "round.map");
    EXPECT_EQ(loaded.SheetWidth, 128);
    EXPECT_EQ(loaded.SheetHeight, 64);
    EXPECT_EQ(loaded.tileBitmap.size(), QSize(128, 64));
    EXPECT_EQ(tilesColumnMajor(loaded.grid), tilesColumnMajor(state.grid));
}

TEST(MapFileRead, FourLineFileTakesItsNameFromThePath)
{
    QTemporaryDir dir;
    const QString sheet = tilemason::testing::WriteSheet(dir, 64, 64);
    const QString path = dir.filePath("my.level.map");
    ASSERT_TRUE(writeAll(path, sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n1,2,3,4,\r\n"));
    QString error;
    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << qPrintable(error);
    EXPECT_EQ(map->name, "my");
    EXPECT_FALSE(map->file.name);
}

// Older programs wrote 8-bit Latin-1 paths: a first line that is not UTF-8 is
// read as Latin-1, and the sheet is found under that name.
TEST(MapFileRead, ATileSheetPathThatIsNotUtf8IsLatin1)
{
    QTemporaryDir dir;
    const QString sheet = tilemason::testing::WriteSheet(dir, 64, 64, QStringLiteral("caf\u00e9 tiles.bmp"));
    const QString path = dir.filePath("old.map");
    ASSERT_TRUE(writeAll(path, sheet.toLatin1() + "\r\n 1 \r\n 1 \r\n1,2,3,4,\r\nch\xe2teau.map\r\n"));
    ASSERT_FALSE(sheet.toLatin1().isValidUtf8());
    QString error;
    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << qPrintable(error);
    EXPECT_EQ(map->file.tileFile, sheet);
    EXPECT_EQ(map->name, QStringLiteral("ch\u00e2teau.map"));
    // A UTF-8 line stays UTF-8.
    ASSERT_TRUE(writeAll(path, sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n1,2,3,4,\r\nch\xc3\xa2teau.map\r\n"));
    const std::optional<LoadedMap> utf8 = loadMapFile(path, &error);
    ASSERT_TRUE(utf8) << qPrintable(error);
    EXPECT_EQ(utf8->file.tileFile, sheet);
    EXPECT_EQ(utf8->name, QStringLiteral("ch\u00e2teau.map"));
}

TEST(MapFileRead, TileListTolerances)
{
    struct Case {
        const char *list;
        std::vector<int> tiles;
    };
    const Case cases[] = {
        {"5,7,6,-1,", {5, 7, 6, -1}},
        {"5,7,", {5, 7, 0, 0}},           // short, final comma: the rest is tile 0
        {"5,7", {5, 7, 7, 7}},            // short, no final comma: the last entry repeats
        {"5,7,6,-1,9,9,", {5, 7, 6, -1}}, // long: the rest is ignored
        {"", {0, 0, 0, 0}},
        {"2.5,3.5,x,1e1", {2, 4, 0, 10}}, // halves to even, no number is 0, exponents
        {" 4 ,-0.4,12abc,+3,", {4, 0, 12, 3}},
    };
    for (const Case &c : cases) {
        MapFileData data;
        data.maxX = 1;
        data.maxY = 1;
        data.tileList = c.list;
        QString error;
        const std::optional<MapGrid> grid = buildGrid(data, 256, &error);
        ASSERT_TRUE(grid) << c.list << ": " << qPrintable(error);
        EXPECT_EQ(tilesColumnMajor(*grid), c.tiles) << c.list;
    }
}

TEST(MapFileRead, SizeLinesWithoutSpacesOrWithOtherLineEnds)
{
    const QByteArray files[] = {
        "t.bmp\r\n1\r\n2\r\n1,2,3,4,5,6,\r\nname\r\n",
        "t.bmp\n 1 \n 2 \n1,2,3,4,5,6,\nname\n",
        "t.bmp\r\n   1   \r\n\r\n  2\r\n1,2,3,4,5,6,\r\nname",
        "t.bmp\r\n1.4\r\n2.5\r\n1,2,3,4,5,6,\r\nname\r\n",
    };
    for (const QByteArray &bytes : files) {
        QString error;
        const std::optional<MapFileData> data = parseMapFile(bytes, &error);
        ASSERT_TRUE(data) << bytes.constData() << qPrintable(error);
        EXPECT_EQ(data->tileFile, "t.bmp");
        EXPECT_EQ(data->maxX, 1);
        EXPECT_EQ(data->maxY, 2);
        EXPECT_EQ(data->tileList, "1,2,3,4,5,6,");
        EXPECT_EQ(data->name.value_or("(none)"), "name");
    }
}

TEST(MapFileRead, RefusesBadFiles)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"binary", QByteArray("\x00\xff\xfe\x01\x80\x90\r\n\x00\x00\x07", 11)},
        {"only the tile file", "t.bmp\r\n"},
        {"no height", "t.bmp\r\n 1 \r\n"},
        {"no tile list", "t.bmp\r\n 1 \r\n 1 \r\n"},
        {"width not a number", "t.bmp\r\n abc \r\n 1 \r\n0,\r\n"},
        {"width with junk", "t.bmp\r\n 12x \r\n 1 \r\n0,\r\n"},
        {"negative width", "t.bmp\r\n-1 \r\n 1 \r\n0,\r\n"},
        {"negative height", "t.bmp\r\n 1 \r\n-40 \r\n0,\r\n"},
        {"width beyond 16 bits", "t.bmp\r\n 40000 \r\n 1 \r\n0,\r\n"},
        {"huge height", "t.bmp\r\n 1 \r\n 1e300 \r\n0,\r\n"},
        {"wider than the grid limit", "t.bmp\r\n 1023 \r\n 1 \r\n0,\r\n"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(parseMapFile(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(MapFileRead, LargestGridIsAccepted)
{
    QString error;
    const std::optional<MapFileData> data = parseMapFile("t.bmp\r\n 1022 \r\n 1022 \r\n7\r\n", &error);
    ASSERT_TRUE(data) << qPrintable(error);
    const std::optional<MapGrid> grid = buildGrid(*data, 64, &error);
    ASSERT_TRUE(grid) << qPrintable(error);
    EXPECT_EQ(grid->columns(), 1023);
    EXPECT_EQ((*grid)(1022, 1022).Tile, 7);
}

TEST(MapFileRead, RefusesTilesThatLeaveTheSixteenBitRange)
{
    struct Case {
        const char *list;
        int sheetWidth;
    };
    const Case cases[] = {
        {"40000,", 256},                              // the tile number itself
        {"-32769,", 256}, {"1e9", 256}, {"5000,", 8}, // one tile a row: its top edge would be 40000 pixels down
        {"0,", 7},                                    // a sheet narrower than one tile numbers nothing
    };
    for (const Case &c : cases) {
        MapFileData data;
        data.tileList = c.list;
        QString error;
        EXPECT_FALSE(buildGrid(data, c.sheetWidth, &error)) << c.list;
    }
}

TEST(MapFileLoad, MissingOrUnreadableTileBitmapFails)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath("notes.bmp");
    ASSERT_TRUE(writeAll(notAPicture, "this is not a bitmap"));
    const QString narrow = tilemason::testing::WriteSheet(dir, 4, 64, "narrow.bmp");
    for (const QString &sheet : {dir.filePath("missing.bmp"), notAPicture, narrow}) {
        const QString path = dir.filePath("m.map");
        ASSERT_TRUE(writeAll(path, sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n0,0,0,0,\r\nm.map\r\n"));
        QString error;
        EXPECT_FALSE(loadMapFile(path, &error)) << qPrintable(sheet);
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(loadMapFile(dir.filePath("no such.map"), &error));
}

// A map that is a FIFO, a map whose tile bitmap is a FIFO, a bitmap cut in
// half and the PNG bombs as bitmaps: each load ends at once with one line
// (the bombs may also load: their 8 x 8 pixels are a sheet of one tile),
// run in a child process that is killed after a minute, its memory measured.
TEST(MapFileLoad, SpecialCutShortAndCostlyInputsAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString tiles = tilemason::testing::WriteSheet(dir, 64, 64, "tiles.bmp");
    const QByteArray bmp = readAll(tiles);
    auto writeMap = [&dir](const QString &name, const QString &sheet) {
        EXPECT_TRUE(writeAll(dir.filePath(name), sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n0,0,0,0,\r\nm\r\n"));
        return dir.filePath(name);
    };
    for (const char *fifo : {"fifo.map", "fifo.bmp"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(fifo)).constData(), 0600), 0);
    ASSERT_TRUE(writeAll(dir.filePath("half.bmp"), bmp.left(bmp.size() / 2)));
    ASSERT_TRUE(writeAll(dir.filePath("text.png"), testsupport::textBombPng(400)));
    ASSERT_TRUE(writeAll(dir.filePath("zeros.png"), testsupport::imageDataBombPng(10)));
    struct Case {
        QString map;
        QString reason;
    };
    const Case cases[] = {
        {dir.filePath("fifo.map"), dir.filePath("fifo.map") + " is not a regular file"},
        {writeMap("a.map", dir.filePath("fifo.bmp")), dir.filePath("fifo.bmp") + " is not a regular file"},
        {writeMap("b.map", dir.filePath("half.bmp")), dir.filePath("half.bmp") + " is cut short"},
        {writeMap("c.map", dir.filePath("text.png")), {}},
        {writeMap("d.map", dir.filePath("zeros.png")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map.toStdString());
        const testsupport::ChildRun run = testsupport::runInChild(
            [&c] {
                QString error;
                return loadMapFile(c.map, &error) ? QByteArray("loaded") : error.toUtf8();
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        EXPECT_LT(run.peakKiB, 256 * 1024);
        EXPECT_LT(run.seconds, 10.0);
        EXPECT_FALSE(run.report.contains('\n')) << run.report.constData();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(QString::fromUtf8(run.report).endsWith(c.reason)) << run.report.constData();
        }
    }
}

TEST(MapFileSave, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.map");
    const QByteArray previous = "previous contents\r\n";
    ASSERT_TRUE(writeAll(path, previous));

    MapDefines big;
    big.grid.resize(256, 256); // about 130 KB of text

    // Let the process write files of at most 4 KB, so the save fails midway.
    QString error;
    bool saved = true;
    {
        testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        saved = saveMapFile(path, big, "keep.map", &error);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.map"}); // no temporary left

    EXPECT_FALSE(saveMapFile(dir.filePath("no/such/dir/x.map"), big, "x.map", &error));
}
