/*
 * Tests the C array export and the bitmap export. They check the exact text formatCExport writes,
 * how tile numbers become hex entries, and how the array and file names come from the map name.
 * They also check how the writers save, overwrite and report failure. The file-name cases show
 * that only the last component of a map name reaches an export path, while the array name keeps
 * the whole name. The bitmap export directory is process-wide state, so any test that changes it
 * sets it back.
 */
#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/qtmapfile.h"
#include "map_editor/tests/mapfixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tilemason;

TEST(CExport, CastleExampleByteForByte)
{
    // A 2 x 2 map gives one text row per map row, each entry followed by a comma and each line
    // ending in CRLF, then an empty line before the closing brace; the empty cell's -1 appears as
    // 0x0FFFF.
    EXPECT_EQ(formatCExport(castleMap()), "const u8 castle[ 2 * 2 ] = {\r\n0x05,0x06,\r\n0x07,0x0FFFF,\r\n\r\n};\r\n");
}

TEST(CExport, EntryFormat)
{
    struct Case {
        int tile;
        const char *entry;
    };
    // Entries are upper-case hex of at least two digits, so 10 gives 0x0A and 300 gives 0x12C. A
    // negative tile is written as 0x0 followed by its 16-bit two's-complement, so -1 gives 0x0FFFF
    // and -32768 gives 0x08000.
    const Case cases[] = {
        {0, "0x00"},    {10, "0x0A"},      {15, "0x0F"},    {16, "0x10"},        {255, "0xFF"},
        {300, "0x12C"}, {32767, "0x7FFF"}, {-1, "0x0FFFF"}, {-32768, "0x08000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cEntry(static_cast<Integer>(c.tile)), c.entry) << c.tile;
}

TEST(CExport, ArrayNameDropsAFinalMapIgnoringCase)
{
    struct Case {
        const char *name;
        const char *base;
    };
    // Only a final ".map", in any letter case, is dropped: "level.maps" and "my.map.bak" keep the
    // whole name, and ".map" leaves an empty base.
    const Case cases[] = {
        {"castle.map", "castle"},     {"CASTLE.MAP", "CASTLE"},     {"Town.Map", "Town"}, {"New", "New"},
        {"level.maps", "level.maps"}, {"my.map.bak", "my.map.bak"}, {".map", ""},         {"map", "map"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exportBaseName(c.name), c.base) << c.name;
}

// A name read from a map file never chooses the directory of an export: only
// its last component (after '/' or '\\') names the file, and a name that
// leaves nothing usable gives none. The array name keeps the whole name.
TEST(CExport, FileNamesTakeTheLastComponentOfTheMapName)
{
    struct Case {
        const char *name;
        const char *file;
    };
    const Case cases[] = {
        {"castle.map", "castle"},
        {"../victim/important.map", "important"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"a/b\\c.MAP", "c"},
        {"", ""},
        {".map", ""},
        {"..", ""},
        {"../.map", ""},
        {"dir/", ""},
        {"x/..", ""},
        {"x/.", ""},
        {"...", "..."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(exportFileBaseName(c.name), c.file) << c.name;
        const QString bitmap = bitmapExportPath("/start", c.name);
        // The bitmap path is built from the same file base name, and an empty base gives an empty
        // path rather than "/start/.bmp".
        EXPECT_EQ(bitmap, *c.file ? QStringLiteral("/start/%1.bmp").arg(c.file) : QString()) << c.name;
    }
    // A name with a NUL byte in it names no file at all.
    EXPECT_EQ(exportFileBaseName(std::string("nul\0inside.map", 15)), "");
    MapDocument map = castleMap();
    map.name = "../victim/important.map";
    // The array name is the whole map name minus ".map", directory parts included.
    EXPECT_TRUE(formatCExport(map).starts_with("const u8 ../victim/important[ 2 * 2 ]"));
}

TEST(CExport, DefaultMapDeclaresThirtyTwoByThirtyTwo)
{
    const MapDocument map; // 32 x 32 cells of tile 0, named New
    const QList<QByteArray> lines = asQBytes(formatCExport(map)).split('\n');
    // The declaration, 32 rows, the empty line and "};" make 35 CRLF-terminated lines. Splitting
    // on '\n' leaves each piece with its '\r', plus an empty 36th piece after the last line end.
    ASSERT_EQ(lines.size(), 32 + 4); // declaration, 32 rows, empty line, "};", after the last line end
    EXPECT_EQ(lines[0], "const u8 New[ 32 * 32 ] = {\r");
    EXPECT_EQ(lines[1], QByteArray("0x00,").repeated(32) + '\r');
    EXPECT_EQ(lines[33], "\r");
    EXPECT_EQ(lines[34], "};\r");
    EXPECT_EQ(lines[35], "");
}

TEST(CExport, RowsAreMapRowsAtEitherTileSize)
{
    MapDefines state;
    state.MapName = "wide";
    state.grid.resize(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            state.grid(x, y).Tile = static_cast<Integer>(16 * y + x);
    const std::string expected = "const u8 wide[ 3 * 2 ] = {\r\n0x00,0x01,0x02,\r\n0x10,0x11,0x12,\r\n\r\n};\r\n";
    EXPECT_EQ(formatCExport(mapDocument(state)), expected);
    state.TileSize = 16; // 16x16 painting writes 8x8 numbers into every cell: all of them are exported
    EXPECT_EQ(formatCExport(mapDocument(state)), expected);
}

TEST(CExport, SavesAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("castle.c");
    mason::Error error;
    ASSERT_TRUE(saveCExport(path.toStdString(), castleMap(), &error)) << error;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), asQBytes(formatCExport(castleMap())));
    error.clear();
    // The missing subdirectory makes the save fail, and the failure must fill in error.
    EXPECT_FALSE(saveCExport(dir.filePath("missing/castle.c").toStdString(), castleMap(), &error));
    EXPECT_FALSE(error.empty());
}

TEST(BitmapExport, PathIsTheStartDirectoryAndTheBaseName)
{
    EXPECT_EQ(bitmapExportPath("/srv/game", "castle.map"), "/srv/game/castle.bmp");
    EXPECT_EQ(bitmapExportPath("/srv/game/", "New"), "/srv/game/New.bmp");
    EXPECT_EQ(bitmapExportPath("/", "CASTLE.MAP"), "/CASTLE.bmp");
}

TEST(BitmapExport, StartDirectoryIsTheWorkingDirectoryAtStartUp)
{
    // Nothing in the tests changes the working directory after start-up.
    const QString before = bitmapExportDirectory();
    // This holds only while the working directory has not changed since start-up.
    EXPECT_EQ(before, QDir::currentPath());
    setBitmapExportDirectory("/elsewhere");
    EXPECT_EQ(bitmapExportDirectory(), "/elsewhere");
    // Restored so later tests see the start directory again.
    setBitmapExportDirectory(before);
}

TEST(BitmapExport, WritesAWindowsBitmapAndOverwrites)
{
    QTemporaryDir dir;
    const QString path = bitmapExportPath(dir.path(), "New");
    QImage view(40, 24, QImage::Format_RGB32);
    view.fill(Qt::red);
    mason::Error error;
    ASSERT_TRUE(saveBitmapExport(path, view, &error)) << error;
    view.fill(Qt::blue);
    // The second save over the same path must replace the file, so the pixel read back below is
    // blue, not red.
    ASSERT_TRUE(saveBitmapExport(path, view, &error)) << error;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "BM" is the signature that opens a Windows bitmap file.
    EXPECT_EQ(file.read(2), "BM");
    const QImage back(path);
    ASSERT_EQ(back.size(), QSize(40, 24));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_FALSE(saveBitmapExport(dir.filePath("missing/New.bmp"), view, &error));
    // A null image is refused even though its directory exists.
    EXPECT_FALSE(saveBitmapExport(dir.filePath("null.bmp"), QImage(), &error));
}
