#include "map_editor/core/mapfile.h"
#include "map_editor/core/qtmapfile.h"
#include "map_editor/tests/editor_fixture.h"
#include "map_editor/tests/mapfixtures.h"
#include "testsupport/childrun.h"
#include "testsupport/picturefixtures.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace tilemason;

namespace {

// The text of a map file whose first line is `path` and whose name line is
// `name`, 2 x 2 cells of tile 0.
std::string mapText(const std::string &path, const std::string &name)
{
    return path + "\r\n 1 \r\n 1 \r\n0,0,0,0,\r\n" + name + "\r\n";
}

} // namespace

TEST(MapFileFormat, WritesTheFiveLines)
{
    EXPECT_EQ(formatMapFile(castleMap("/maps/tiles.bmp")),
              "/maps/tiles.bmp\r\n 1 \r\n 1 \r\n5,7,6,-1,\r\ncastle.map\r\n");
}

TEST(MapFileFormat, SizeLinesKeepTheSignPosition)
{
    MapDocument map;
    map.tileSheetPath = "t.bmp";
    map.name = "n";
    map.grid.resize(64, 1);
    const QList<QByteArray> lines = asQBytes(formatMapFile(map)).split('\n');
    EXPECT_EQ(lines[1], " 63 \r");
    EXPECT_EQ(lines[2], " 0 \r");
    EXPECT_EQ(lines[3].count(','), 64);
}

// A new document is the editor's new map: 32 x 32 cells of tile 0 named New.
TEST(MapFileFormat, ANewDocumentIsTheEditorsNewMap)
{
    const MapDocument map;
    EXPECT_EQ(map.name, "New");
    EXPECT_TRUE(map.tileSheetPath.empty());
    const MapDefines editorState;
    EXPECT_EQ(QString::fromStdString(map.name), editorState.MapName);
    EXPECT_EQ(tilesColumnMajor(map.grid), tilesColumnMajor(editorState.grid));
    EXPECT_EQ(formatMapFile(map), formatMapFile(mapDocument(editorState)));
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
    MapDocument saved;
    saved.name = "round.map";
    saved.tileSheetPath = sheet.toStdString();
    saved.grid.resize(37, 25);
    for (int x = 0; x < 37; ++x)
        for (int y = 0; y < 25; ++y)
            saved.grid(x, y).Tile = static_cast<Integer>((x * 31 + y * 7) % 140 - 1); // includes -1 and > 127
    const QString path = dir.filePath("round.map");
    mason::Error error;
    ASSERT_TRUE(saveMapFile(path.toStdString(), saved, &error)) << error;

    const std::optional<MapFileData> data = loadMapFileData(path.toStdString(), &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->maxX, 36);
    EXPECT_EQ(data->maxY, 24);

    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->document.tileSheetPath, sheet.toStdString());
    EXPECT_EQ(map->document.name, "round.map");
    ASSERT_EQ(map->document.grid.columns(), 37);
    ASSERT_EQ(map->document.grid.rows(), 25);
    EXPECT_EQ(tilesColumnMajor(map->document.grid), tilesColumnMajor(saved.grid));
    // 16 tiles a row in a 128-pixel-wide sheet; -1 gives (-8, 0), never drawn.
    for (int x = 0; x < 37; ++x) {
        for (int y = 0; y < 25; ++y) {
            const MapCell &cell = map->document.grid(x, y);
            EXPECT_EQ(cell.SrcX, (cell.Tile % 16) * 8);
            EXPECT_EQ(cell.SrcY, (cell.Tile / 16) * 8);
        }
    }

    MapDefines loaded;
    applyLoadedMap(loaded, *map);
    EXPECT_EQ(loaded.MaxX(), 36);
    EXPECT_EQ(loaded.MaxY(), 24);
    EXPECT_EQ(loaded.MapName, "round.map");
    EXPECT_EQ(loaded.TileFile, sheet);
    EXPECT_EQ(loaded.SheetWidth, 128);
    EXPECT_EQ(loaded.SheetHeight, 64);
    EXPECT_EQ(loaded.tileSheet.size(), QSize(128, 64));
    EXPECT_EQ(tilesColumnMajor(loaded.grid), tilesColumnMajor(saved.grid));
    // What the editor saves of it is the file it was loaded from.
    EXPECT_EQ(asQBytes(formatMapFile(mapDocument(loaded))), readAll(path));
}

TEST(MapFileRead, FourLineFileTakesItsNameFromThePath)
{
    QTemporaryDir dir;
    const QString sheet = tilemason::testing::WriteSheet(dir, 64, 64);
    const QString path = dir.filePath("my.level.map");
    ASSERT_TRUE(writeAll(path, sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n1,2,3,4,\r\n"));
    mason::Error error;
    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->document.name, "my");
    const std::optional<MapFileData> data = loadMapFileData(path.toStdString(), &error);
    ASSERT_TRUE(data) << error;
    EXPECT_FALSE(data->name);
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
    mason::Error error;
    const std::optional<LoadedMap> map = loadMapFile(path, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->document.tileSheetPath, sheet.toStdString());
    EXPECT_EQ(map->document.name, "ch\xc3\xa2teau.map");
    // A UTF-8 line stays UTF-8.
    ASSERT_TRUE(writeAll(path, sheet.toUtf8() + "\r\n 1 \r\n 1 \r\n1,2,3,4,\r\nch\xc3\xa2teau.map\r\n"));
    const std::optional<LoadedMap> utf8 = loadMapFile(path, &error);
    ASSERT_TRUE(utf8) << error;
    EXPECT_EQ(utf8->document.tileSheetPath, sheet.toStdString());
    EXPECT_EQ(utf8->document.name, "ch\xc3\xa2teau.map");
}

// The path and name lines come out as the editor has always read them: Qt's
// UTF-8 decoder (which drops a byte order mark at the start), or Latin-1 for
// a line that decoder refuses. The edge cases of UTF-8 and lines of random
// bytes are compared with it.
TEST(MapFileRead, LinesDecodeAsTheEditorAlwaysDecodedThem)
{
    std::vector<QByteArray> lines = {
        "",
        "plain/ascii tiles.bmp",
        "\xef\xbb\xbf"
        "bom.bmp",
        "\xef\xbb\xbf",
        "\xef\xbb\xbf\xef\xbb\xbf"
        "two marks",
        "mark \xef\xbb\xbf inside",
        "caf\xc3\xa9",
        "caf\xe9",
        "\xc0\x80 overlong",
        "\xe0\x9f\xbf overlong",
        "\xf0\x8f\xbf\xbf overlong",
        "\xed\xa0\x80 surrogate",
        "\xed\x9f\xbf last before the surrogates",
        "\xef\xbf\xbf noncharacter",
        "\xf4\x8f\xbf\xbf last code point",
        "\xf4\x90\x80\x80 beyond",
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80",
        "\xff\xfe",
        "cut \xe2\x82",
        "cut at the end \xe2",
        "\xf0\x9f\x98\x80 four bytes",
        "\xc2\x80\xdf\xbf",
        QByteArray("nul\0inside", 10),
        "\x80 lone continuation",
    };
    QRandomGenerator random(20240611);
    for (int i = 0; i < 300; ++i) {
        QByteArray line;
        const int length = random.bounded(12);
        for (int j = 0; j < length; ++j) {
            // Mostly the bytes UTF-8 is made of, never a line end.
            char byte = static_cast<char>(0x80 + random.bounded(0x80));
            if (random.bounded(4) == 0)
                byte = static_cast<char>('a' + random.bounded(26));
            line += byte;
        }
        lines.push_back(line);
    }
    for (const QByteArray &line : lines) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(line);
        const QString expected = utf8.hasError() ? QString::fromLatin1(line) : decoded;
        const QByteArray file = line + "\r\n 1 \r\n 1 \r\n0,\r\n" + line + "\r\n";
        mason::Error error;
        const std::optional<MapFileData> data = parseMapFile(mason::asBytes(file.toStdString()), &error);
        ASSERT_TRUE(data) << error;
        EXPECT_EQ(data->tileSheetPath, expected.toStdString()) << line.toHex().constData();
        EXPECT_EQ(data->name.value_or("(none)"), expected.toStdString()) << line.toHex().constData();
    }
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
        mason::Error error;
        const std::optional<MapGrid> grid = buildGrid(data, 256, &error);
        ASSERT_TRUE(grid) << c.list << ": " << error;
        EXPECT_EQ(tilesColumnMajor(*grid), c.tiles) << c.list;
    }
}

TEST(MapFileRead, SizeLinesWithoutSpacesOrWithOtherLineEnds)
{
    const std::string files[] = {
        "t.bmp\r\n1\r\n2\r\n1,2,3,4,5,6,\r\nname\r\n",
        "t.bmp\n 1 \n 2 \n1,2,3,4,5,6,\nname\n",
        "t.bmp\r\n   1   \r\n\r\n  2\r\n1,2,3,4,5,6,\r\nname",
        "t.bmp\r\n1.4\r\n2.5\r\n1,2,3,4,5,6,\r\nname\r\n",
    };
    for (const std::string &bytes : files) {
        mason::Error error;
        const std::optional<MapFileData> data = parseMapFile(mason::asBytes(bytes), &error);
        ASSERT_TRUE(data) << bytes << error;
        EXPECT_EQ(data->tileSheetPath, "t.bmp");
        EXPECT_EQ(data->maxX, 1);
        EXPECT_EQ(data->maxY, 2);
        EXPECT_EQ(data->tileList, "1,2,3,4,5,6,");
        EXPECT_EQ(data->name.value_or("(none)"), "name");
    }
}

// Each refusal says what is wrong, in the words the editor and mason show.
TEST(MapFileRead, RefusesBadFiles)
{
    struct Case {
        const char *what;
        std::string bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"binary", std::string("\x00\xff\xfe\x01\x80\x90\r\n\x00\x00\x07", 11), "the width line is not a number"},
        {"only the tile file", "t.bmp\r\n", "the width line is not a number"},
        {"no height", "t.bmp\r\n 1 \r\n", "the height line is not a number"},
        {"no tile list", "t.bmp\r\n 1 \r\n 1 \r\n", "the tile list is missing"},
        {"width not a number", "t.bmp\r\n abc \r\n 1 \r\n0,\r\n", "the width line is not a number"},
        {"width with junk", "t.bmp\r\n 12x \r\n 1 \r\n0,\r\n", "the width line is not a number"},
        {"negative width", "t.bmp\r\n-1 \r\n 1 \r\n0,\r\n", "the width is outside 1..1023 cells"},
        {"negative height", "t.bmp\r\n 1 \r\n-40 \r\n0,\r\n", "the height is outside 1..1023 cells"},
        {"width beyond 16 bits", "t.bmp\r\n 40000 \r\n 1 \r\n0,\r\n", "the width is outside 1..1023 cells"},
        {"huge height", "t.bmp\r\n 1 \r\n 1e300 \r\n0,\r\n", "the height is outside 1..1023 cells"},
        {"wider than the grid limit", "t.bmp\r\n 1023 \r\n 1 \r\n0,\r\n", "the width is outside 1..1023 cells"},
    };
    for (const Case &c : cases) {
        mason::Error error;
        EXPECT_FALSE(parseMapFile(mason::asBytes(c.bytes), &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
        // Without a place for the reason the file is refused all the same.
        EXPECT_FALSE(parseMapFile(mason::asBytes(c.bytes), nullptr)) << c.what;
    }
}

TEST(MapFileRead, LargestGridIsAccepted)
{
    mason::Error error;
    const std::optional<MapFileData> data = parseMapFile(mason::asBytes("t.bmp\r\n 1022 \r\n 1022 \r\n7\r\n"), &error);
    ASSERT_TRUE(data) << error;
    const std::optional<MapGrid> grid = buildGrid(*data, 64, &error);
    ASSERT_TRUE(grid) << error;
    EXPECT_EQ(grid->columns(), 1023);
    EXPECT_EQ((*grid)(1022, 1022).Tile, 7);
}

TEST(MapFileRead, RefusesTilesThatLeaveTheSixteenBitRange)
{
    struct Case {
        const char *list;
        int sheetWidth;
        const char *reason;
        Integer lastIndex = 0; // of both sides
    };
    const Case cases[] = {
        {"40000,", 256, "the tile of cell (0, 0) is outside the 16-bit range"}, // the tile number itself
        {"-32769,", 256, "the tile of cell (0, 0) is outside the 16-bit range"},
        {"1e9", 256, "the tile of cell (0, 0) is outside the 16-bit range"},
        // One tile a row: its top edge would be 40000 pixels down.
        {"5000,", 8, "tile 5000 of cell (0, 0) lies beyond the 16-bit pixel range"},
        {"0,", 7, "the tile bitmap is narrower than 8 pixels"}, // a sheet narrower than one tile numbers nothing
        // The cell at fault is named, column first; the list runs column by column.
        {"0,-32769,", 256, "the tile of cell (0, 1) is outside the 16-bit range", 1},
        {"0,0,5000,", 8, "tile 5000 of cell (1, 0) lies beyond the 16-bit pixel range", 1},
    };
    for (const Case &c : cases) {
        MapFileData data;
        data.maxX = c.lastIndex;
        data.maxY = c.lastIndex;
        data.tileList = c.list;
        mason::Error error;
        EXPECT_FALSE(buildGrid(data, c.sheetWidth, &error)) << c.list;
        EXPECT_EQ(error, c.reason) << c.list;
    }
}

// The loader without Qt reads the map file first and the sheet only for a
// map that reads; the sheet's width places the cells, its failure is told
// with the path the map names.
TEST(MapFileLoad, TheSheetReaderIsAskedForTheSheetTheMapNames)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("castle.map").toStdString();
    ASSERT_TRUE(saveMapFile(path, castleMap("/sheets/castle tiles.png"), nullptr));
    std::vector<std::string> asked;
    const auto reader = [&asked](std::optional<int> width) -> TileSheetReader {
        return [&asked, width](const std::string &sheetPath, mason::Error *error) {
            asked.push_back(sheetPath);
            if (!width)
                mason::fail(error, "it is not there");
            return width;
        };
    };

    mason::Error error;
    const std::optional<MapDocument> map = loadMapDocument(path, reader(16), &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(asked, std::vector<std::string>{"/sheets/castle tiles.png"});
    EXPECT_EQ(map->name, "castle.map");
    EXPECT_EQ(map->tileSheetPath, "/sheets/castle tiles.png");
    EXPECT_EQ(tilesColumnMajor(map->grid), (std::vector<int>{5, 7, 6, -1}));
    // Two tiles a row: tile 5 is in the third row, tile 7 in the fourth.
    EXPECT_EQ(map->grid(0, 0).SrcX, 8);
    EXPECT_EQ(map->grid(0, 0).SrcY, 16);
    EXPECT_EQ(map->grid(0, 1).SrcY, 24);

    asked.clear();
    EXPECT_FALSE(loadMapDocument(path, reader(std::nullopt), &error));
    EXPECT_EQ(error, "the tile bitmap /sheets/castle tiles.png could not be loaded: it is not there");
    EXPECT_FALSE(loadMapDocument(path, reader(4), &error));
    EXPECT_EQ(error, "the tile bitmap is narrower than 8 pixels");
    EXPECT_EQ(asked.size(), 2u);

    // A map that does not read asks for no sheet at all.
    asked.clear();
    const std::string bad = dir.filePath("bad.map").toStdString();
    ASSERT_TRUE(writeAll(QString::fromStdString(bad), "t.bmp\r\n 1x \r\n 1 \r\n0,\r\n"));
    EXPECT_FALSE(loadMapDocument(bad, reader(16), &error));
    EXPECT_EQ(error, "the width line is not a number");
    EXPECT_FALSE(loadMapDocument(dir.filePath("none.map").toStdString(), reader(16), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(asked.empty());
}

TEST(MapFileLoad, MissingOrUnreadableTileSheetFails)
{
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath("notes.bmp");
    ASSERT_TRUE(writeAll(notAPicture, "this is not a bitmap"));
    const QString narrow = tilemason::testing::WriteSheet(dir, 4, 64, "narrow.bmp");
    for (const QString &sheet : {dir.filePath("missing.bmp"), notAPicture, narrow}) {
        const QString path = dir.filePath("m.map");
        ASSERT_TRUE(writeAll(path, asQBytes(mapText(sheet.toStdString(), "m.map"))));
        mason::Error error;
        EXPECT_FALSE(loadMapFile(path, &error)) << qPrintable(sheet);
        EXPECT_FALSE(error.empty());
    }
    mason::Error error;
    EXPECT_FALSE(loadMapFile(dir.filePath("no such.map"), &error));
}

// A map that is a FIFO, a map whose tile sheet is a FIFO, a sheet cut in
// half and the PNG bombs as sheets: each load ends at once with one line
// (the bombs may also load: their 8 x 8 pixels are a sheet of one tile),
// run in a child process that is killed after a minute, its memory measured.
TEST(MapFileLoad, SpecialCutShortAndCostlyInputsAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString tiles = tilemason::testing::WriteSheet(dir, 64, 64, "tiles.bmp");
    const QByteArray bmp = readAll(tiles);
    auto writeMap = [&dir](const QString &name, const QString &sheet) {
        EXPECT_TRUE(writeAll(dir.filePath(name), asQBytes(mapText(sheet.toStdString(), "m"))));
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
                mason::Error error;
                return loadMapFile(c.map, &error) ? QByteArray("loaded") : QByteArray::fromStdString(error);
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

    MapDocument big;
    big.name = "keep.map";
    big.grid.resize(256, 256); // about 130 KB of text

    // Let the process write files of at most 4 KB, so the save fails midway.
    mason::Error error;
    bool saved = true;
    {
        testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        saved = saveMapFile(path.toStdString(), big, &error);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(path), previous);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.map"}); // no temporary left

    EXPECT_FALSE(saveMapFile(dir.filePath("no/such/dir/x.map").toStdString(), big, &error));
}
