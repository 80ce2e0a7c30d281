/*
 * Checks mason's Tiled support against Tiled's own programs. In one direction, writeTiledMap
 * writes a map in Tiled's JSON form and has Tiled save it as TMX. gba-bg then converts it,
 * decodeGbaBackground draws the result, tmxrasterizer draws the same layer, and firstDifference
 * compares the two pictures. In the other direction, tilemasonMap writes a map, map-to-tmx turns
 * it into TMX, Tiled reads and re-saves it, and tmx-to-map must give back the same bytes. Every
 * Tiled run goes through runTiledTool, whose lock file is shared by all test programs on the
 * machine. The last test checks that inputs mason cannot convert end with exit status 1, one error
 * line and no output file.
 */
#include "cli/tests/gbaarrays.h"
#include "cli/tests/masonrun.h"
#include "testsupport/tiledlayerdata.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

// Maps made in Tiled: Tiled itself writes the maps that gba-bg converts and
// draws them with its own renderer, and opens the maps that map-to-tmx
// writes. Without Tiled installed these tests fail: tools/setup installs it.

namespace {

// What one run of a Tiled program gave back; a run that did not finish normally keeps the default
// status.
struct ToolRun {
    int status = -1; // -1: did not start (not installed), crashed or hung
    QByteArray out;
    QByteArray err;
};

// Runs one of Tiled's programs without a display, with a home of its own so
// that no setting of the machine's user is read or written. One at a time
// on the machine: a tiled started while another runs (the test programs run
// in parallel) can hand its work to the other, which then writes its own
// map to the first one's output.
ToolRun runTiledTool(const QString &program, const QStringList &args, const QDir &dir)
{
    // The lock's path is fixed in the system's temporary folder, so every test process on the
    // machine contends for the same file.
    QLockFile lock(QDir::temp().filePath("mason-tests-tiled.lock"));
    // A stale time of 0 means the lock is never taken over because of its age, so a run lasting up
    // to two minutes is not broken into. lock() waits without limit and fails only on an error,
    // which then reads as a run that did not start.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return {};
    QProcess process;
    // The machine's environment is kept apart from these four entries, so the tool still finds its
    // libraries and PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets Tiled's programs run where there is no display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", dir.filePath(".home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath(".home/config"));
    environment.insert("XDG_RUNTIME_DIR", dir.filePath(".home"));
    // The .home folder is made before the start, so the tool's settings go under the test's
    // temporary folder.
    dir.mkpath(".home");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    // If the program cannot be started, waitForFinished returns false at once, and the run keeps
    // status -1.
    process.start(program, args);
    ToolRun run;
    // The wait allows 120000 ms, two minutes. A timeout or a crash returns status -1 with no
    // output. The lock is declared before the process, so it is released only after the process
    // object has gone.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    // Output is read only after the program has finished, when both streams hold everything it
    // wrote.
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Tiled converts a map between its forms, keeping each layer's encoding.
void exportMap(const QDir &dir, const QString &format, const QString &from, const QString &to)
{
    // ASSERT_EQ in a void helper ends only this helper; the calling test carries on, and a later
    // check reports the missing file.
    const ToolRun run = runTiledTool("tiled", {"--export-map", format, from, to}, dir);
    ASSERT_EQ(run.status, 0) << "tiled --export-map " << format.toStdString() << " failed (is tiled installed? "
                             << "tools/setup installs it): " << run.err.constData();
}

// Tiled's renderer draws the layer named `layer` of a map, reduced to the
// console's 15-bit colours.
QImage rasterize(const QDir &dir, const QString &map, const QString &layer)
{
    // The picture is named after the layer in the test's folder, so a second call for the same
    // layer overwrites the first.
    const QString png = dir.filePath("raster-" + layer + ".png");
    const ToolRun run = runTiledTool("tmxrasterizer", {"--no-smoothing", "--show-layer", layer, map, png}, dir);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(run.status, 0) << "tmxrasterizer failed (is tiled installed? tools/setup installs it): "
                             << run.err.constData();
    const QImage drawn(png);
    // A picture that failed to load comes back null and unreduced, so callers can test isNull.
    return drawn.isNull() ? drawn : reducedTo15Bits(drawn);
}

// Transparent pixels compare equal whatever their colour channels.
QImage normalized(const QImage &picture)
{
    // Converting to ARGB32 makes pixel() carry alpha, so fully transparent pixels can be found and
    // set to 0, transparent black.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // For example, 0x00FF0000 and 0x00000000 both become 0 and compare equal.
            if (qAlpha(image.pixel(x, y)) == 0)
                image.setPixel(x, y, 0);
        }
    }
    return image;
}

// "equal", or where two pictures first differ.
std::string firstDifference(const QImage &a, const QImage &b)
{
    // Sizes are compared first, because the pixel loop walks only the left picture's bounds.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height())
            .toStdString();
    const QImage left = normalized(a);
    const QImage right = normalized(b);
    // Pixels are scanned row by row, so the first difference reported is the first in reading
    // order.
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            if (left.pixel(x, y) != right.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(left.pixel(x, y), 8, 16)
                    .arg(right.pixel(x, y), 8, 16)
                    .toStdString();
    // Callers compare the result with "equal" in EXPECT_EQ, so a failure prints where the pictures
    // differ.
    return "equal";
}

// A tile sheet of `across` x `down` tiles of `size` pixels whose 8 x 8 parts
// each take up to 15 colours of one of three hidden palette banks, with a
// few transparent pixels; no part is its own mirror image.
QImage sheetPicture(int across, int down, int size, unsigned seed)
{
    // The part counts are in 8-pixel units. For example, 4 tiles of 16 pixels across gives 8 parts
    // across, so `size` must be a multiple of 8.
    QImage image
        = hiddenBankPicture(3, across * size / 8, down * size / 8, 6, 15, seed).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x * 5 + y * 3 + x * y) % 11 == 0)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// One tileset of a MapPlan. Its GIDs follow those of the tilesets before it in the list.
struct TilesetPlan {
    QString picture; // file name of its picture
    QString file;    // its .tsj file, or empty for one embedded in the map
    int across = 4;  // tiles a row
    int down = 2;
    // Seed of the tileset's sheet picture.
    unsigned seed = 1;
};

// A map as the test writes it in Tiled's JSON form, and the cells it holds.
struct MapPlan {
    // Shown by SCOPED_TRACE when a case fails.
    const char *name;
    int width = 7;
    int height = 5;
    // Side of a tile in pixels, used for both width and height.
    int tile = 8;
    QString encoding;    // "csv" or "base64"
    QString compression; // "", "zlib", "gzip" or "zstd"
    std::vector<TilesetPlan> tilesets;
    QStringList layers = {"ground"};
    // Base seed of the cells: the layer with id k gets its cells from seed + k.
    unsigned seed = 1;
};

// Random cells over the tilesets: about one in six empty, flips at random.
std::vector<std::uint32_t> randomCells(const MapPlan &plan, unsigned seed)
{
    // A fixed seed gives the same cells on every run, so a failure can be reproduced.
    std::mt19937 random(seed);
    std::vector<std::uint32_t> cells;
    for (int i = 0; i < plan.width * plan.height; ++i) {
        // The number of draws per cell differs between empty and filled cells, so changing this
        // order changes every later cell.
        if (random() % 6 == 0) {
            cells.push_back(0);
            continue;
        }
        // The first GID of the chosen tileset is 1 plus the tile counts of those before it,
        // matching writeTiledMap. For tilesets of 4 x 2 and 2 x 3, the second runs from 9 to 14.
        std::uint32_t first = 1;
        const std::size_t which = random() % plan.tilesets.size();
        for (std::size_t t = 0; t < which; ++t)
            first += static_cast<std::uint32_t>(plan.tilesets[t].across * plan.tilesets[t].down);
        const TilesetPlan &tileset = plan.tilesets[which];
        std::uint32_t gid = first + random() % static_cast<unsigned>(tileset.across * tileset.down);
        // Tiled's GID flag bits: bit 31 is the horizontal flip and bit 30 the vertical flip. Bit
        // 29, the diagonal flip, is never set here.
        if (random() % 3 == 0)
            gid |= 0x80000000u;
        if (random() % 3 == 0)
            gid |= 0x40000000u;
        cells.push_back(gid);
    }
    return cells;
}

// The tileset as Tiled's JSON describes it. The same object is embedded in the map or written to a
// .tsj file.
QJsonObject tilesetJson(const TilesetPlan &tileset, int size)
{
    return QJsonObject{{"name", QFileInfo(tileset.picture).baseName()},
                       {"tilewidth", size},
                       {"tileheight", size},
                       {"tilecount", tileset.across * tileset.down},
                       {"columns", tileset.across},
                       {"image", tileset.picture},
                       {"imagewidth", tileset.across * size},
                       {"imageheight", tileset.down * size},
                       {"margin", 0},
                       {"spacing", 0}};
}

// Writes the pictures, the tileset files and the map (MAP.tmj); then Tiled
// writes MAP.tmx from it. Returns the TMX's path.
QString writeTiledMap(const QDir &dir, const MapPlan &plan)
{
    // firstGid advances in the list's order, the same rule randomCells uses, so the cells' GIDs
    // land on these tilesets.
    QJsonArray tilesets;
    int firstGid = 1;
    for (const TilesetPlan &tileset : plan.tilesets) {
        EXPECT_TRUE(
            sheetPicture(tileset.across, tileset.down, plan.tile, tileset.seed).save(dir.filePath(tileset.picture)));
        QJsonObject entry;
        if (tileset.file.isEmpty()) {
            entry = tilesetJson(tileset, plan.tile);
        } else {
            QJsonObject file = tilesetJson(tileset, plan.tile);
            // Only the separate file gets "type": "tileset". The map's entry names the file by a
            // path relative to the map's folder.
            file.insert("type", "tileset");
            EXPECT_TRUE(writeAll(dir.filePath(tileset.file), QJsonDocument(file).toJson()));
            entry.insert("source", tileset.file);
        }
        entry.insert("firstgid", firstGid);
        firstGid += tileset.across * tileset.down;
        tilesets.append(entry);
    }
    QJsonArray layers;
    int id = 1;
    for (const QString &name : plan.layers) {
        // Each layer gets its own seed. Plan seed 70 gives the layers 71 and 72, so two layers
        // never hold the same cells.
        const std::vector<std::uint32_t> cells = randomCells(plan, plan.seed + static_cast<unsigned>(id));
        // id is increased after use, so layers are numbered 1, 2, … and id ends one past the last.
        QJsonObject layer{{"type", "tilelayer"},   {"id", id++}, {"name", name}, {"width", plan.width},
                          {"height", plan.height}, {"x", 0},     {"y", 0},       {"opacity", 1},
                          {"visible", true}};
        if (plan.encoding == "csv") {
            QJsonArray data;
            for (const std::uint32_t gid : cells)
                data.append(static_cast<double>(gid));
            layer.insert("data", data);
        } else {
            // Four little-endian bytes per cell, packed only if a compression is named; an unknown
            // compression leaves the bytes unpacked.
            QByteArray bytes = testsupport::littleEndianGids(cells);
            if (plan.compression == "zlib")
                bytes = testsupport::packed(bytes, testsupport::Packing::Zlib);
            else if (plan.compression == "gzip")
                bytes = testsupport::packed(bytes, testsupport::Packing::Gzip);
            else if (plan.compression == "zstd")
                bytes = testsupport::packed(bytes, testsupport::Packing::Zstd);
            layer.insert("encoding", "base64");
            // With no compression the field holds an empty string, which Tiled's JSON form reads
            // as uncompressed.
            layer.insert("compression", plan.compression);
            layer.insert("data", QString::fromLatin1(bytes.toBase64()));
        }
        layers.append(layer);
    }
    // nextlayerid takes id after the loop, one past the last layer's id.
    const QJsonObject map{
        {"type", "map"},       {"version", "1.8"},      {"orientation", "orthogonal"}, {"renderorder", "right-down"},
        {"width", plan.width}, {"height", plan.height}, {"tilewidth", plan.tile},      {"tileheight", plan.tile},
        {"infinite", false},   {"nextlayerid", id},     {"nextobjectid", 1},           {"tilesets", tilesets},
        {"layers", layers}};
    EXPECT_TRUE(writeAll(dir.filePath("level.tmj"), QJsonDocument(map).toJson()));
    // Tiled's own TMX writer produces the file under test, and the test then checks that it kept
    // the encoding.
    exportMap(dir, "tmx", dir.filePath("level.tmj"), dir.filePath("level.tmx"));
    return dir.filePath("level.tmx");
}

TEST(TiledMaps, GbaBgShowsWhatTiledDrawsForEveryLayerFormatAndTileset)
{
    // Each case lists, in order: name, width, height, tile size, encoding, compression, tilesets
    // (picture, file, across, down, seed), layers and seed.
    const std::vector<MapPlan> cases = {
        {"CSV, embedded tileset", 7, 5, 8, "csv", "", {{"a.png", "", 4, 2, 1}}, {"ground"}, 10},
        {"base64", 7, 5, 8, "base64", "", {{"a.png", "", 4, 2, 2}}, {"ground"}, 20},
        {"base64 zlib", 9, 4, 8, "base64", "zlib", {{"a.png", "", 4, 2, 3}}, {"ground"}, 30},
        {"base64 gzip", 9, 4, 8, "base64", "gzip", {{"a.png", "", 4, 2, 4}}, {"ground"}, 40},
        {"base64 zstd", 9, 4, 8, "base64", "zstd", {{"a.png", "", 4, 2, 5}}, {"ground"}, 50},
        {"tileset in a file", 6, 6, 8, "csv", "", {{"a.png", "a.tsj", 3, 3, 6}}, {"ground"}, 60},
        {"two tilesets, one in a file, two layers",
         8,
         5,
         8,
         "base64",
         "zlib",
         {{"a.png", "", 4, 2, 7}, {"b.png", "b.tsj", 2, 3, 8}},
         {"back", "front"},
         70},
        {"16 x 16 tiles", 5, 4, 16, "base64", "zstd", {{"big.png", "big.tsj", 3, 2, 9}}, {"ground"}, 80},
        {"32 x 32 tiles, two tilesets",
         3,
         3,
         32,
         "csv",
         "",
         {{"c.png", "", 2, 2, 11}, {"d.png", "", 2, 1, 12}},
         {"ground"},
         90},
    };
    for (const MapPlan &plan : cases) {
        SCOPED_TRACE(plan.name);
        // A fresh folder per case, removed at the end of the iteration, so no output of one case
        // is read by the next.
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        const QString tmx = writeTiledMap(dir, plan);
        const QByteArray written = readAll(tmx);
        // Tiled kept the encoding asked for, so each case reads its own.
        ASSERT_TRUE(written.contains("encoding=\"" + plan.encoding.toLatin1() + "\"")) << written.constData();
        if (!plan.compression.isEmpty()) {
            // Checks the raw TMX text, so a compressed case is known to reach gba-bg compressed.
            ASSERT_TRUE(written.contains("compression=\"" + plan.compression.toLatin1() + "\""));
        }
        for (const TilesetPlan &tileset : plan.tilesets) {
            if (!tileset.file.isEmpty()) {
                ASSERT_TRUE(written.contains("source=\"" + tileset.file.toLatin1() + "\""));
            }
        }

        // With "-o out" and the bin format, gba-bg writes out.tiles.bin, out.pal.bin and the map
        // files beside them.
        const MasonRun run
            = runMason({"gba-bg", tmx, "--format", "bin", "-o", dir.filePath("out"), "--quiet"}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const QByteArray tiles = readAll(dir.filePath("out.tiles.bin"));
        const QByteArray palette = readAll(dir.filePath("out.pal.bin"));
        for (int i = 0; i < plan.layers.size(); ++i) {
            SCOPED_TRACE(plan.layers[i].toStdString());
            // A single layer gives out.map.bin. Several layers are numbered by position:
            // out.0.map.bin, out.1.map.bin, and so on.
            const QString mapBin = plan.layers.size() == 1 ? dir.filePath("out.map.bin")
                                                           : dir.filePath(QStringLiteral("out.%1.map.bin").arg(i));
            testsupport::GbaScreen screen;
            // Screen size in 8-pixel tiles. For example, 5 cells of 16 pixels make 10 columns.
            screen.columns = plan.width * plan.tile / 8;
            screen.rows = plan.height * plan.tile / 8;
            screen.screenblocks = false;
            QString error;
            const std::optional<QImage> shown = decodeGbaBackground(tiles, palette, readAll(mapBin), screen, &error);
            ASSERT_TRUE(shown) << error.toStdString();
            // Tiled draws this layer alone, so the two pictures cover the same cells.
            const QImage drawn = rasterize(dir, tmx, plan.layers[i]);
            ASSERT_FALSE(drawn.isNull());
            EXPECT_EQ(firstDifference(*shown, drawn), "equal");
        }
    }
}

TEST(TiledMaps, FlipsBecomeTheScreenEntriesFlipBits)
{
    // When only exact copies share a tile, each tile of the sheet is
    // stored once as it is, so a flipped cell can only be shown by the
    // entry's flip bits.
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    const MapPlan plan{"flips", 4, 1, 8, "csv", "", {{"a.png", "", 2, 1, 3}}, {"ground"}, 1};
    // Two 8 x 8 tiles side by side: GIDs 1 and 2.
    sheetPicture(2, 1, 8, 3).save(dir.filePath("a.png"));
    // The cells are: tile 1 plain; 2147483650 = 0x80000002, tile 2 flipped horizontally;
    // 1073741825 = 0x40000001, tile 1 flipped vertically; 3221225474 = 0xC0000002, tile 2 flipped
    // both ways.
    const QByteArray tmx
        = "<map orientation=\"orthogonal\" width=\"4\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
          "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"8\" tileheight=\"8\">"
          "<image source=\"a.png\" width=\"16\" height=\"8\"/></tileset>"
          "<layer name=\"ground\" width=\"4\" height=\"1\"><data encoding=\"csv\">"
          "1,2147483650,1073741825,3221225474</data></layer></map>";
    ASSERT_TRUE(writeAll(dir.filePath("flips.tmx"), tmx));
    const MasonRun run
        = runMason({"gba-bg", "flips.tmx", "--format", "bin", "--dedup", "exact", "-o", "out", "--quiet"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.constData();
    const QByteArray map = readAll(dir.filePath("out.map.bin"));
    // Four cells of two bytes each.
    ASSERT_EQ(map.size(), 8);
    // In a GBA screen entry, bits 0–9 hold the tile, bit 10 (0x400) the horizontal flip and bit 11
    // (0x800) the vertical flip. So 0x0C01 is stored tile 1 flipped both ways.
    const std::uint16_t expected[] = {0x0000, 0x0401, 0x0800, 0x0C01};
    for (int i = 0; i < 4; ++i) {
        // Entries are little-endian: the low byte comes first.
        const int entry = static_cast<unsigned char>(map[2 * i]) | static_cast<unsigned char>(map[2 * i + 1]) << 8;
        // The mask drops bits 12–15, the palette bank, which depends on how colours were shared
        // out.
        EXPECT_EQ(entry & 0x0FFF, expected[i]) << "cell " << i;
    }
}

// A tile sheet of `tiles` 8 x 8 tiles, eight a row.
QImage mapSheet(int tiles, unsigned seed)
{
    // Rows are rounded up. For example, 30 tiles need 4 rows of 8, so 2 tiles of the sheet stay
    // unused.
    return sheetPicture(8, (tiles + 7) / 8, 8, seed);
}

// A tilemason map as tilemason writes it: the sheet's full path, the last
// column and row, the cells column by column, the name.
QByteArray tilemasonMap(const QString &sheet, int columns, int rows, const std::vector<int> &rowMajor,
                        const QByteArray &name)
{
    // For a 2 x 2 map this starts "path\r\n 1 \r\n 1 \r\n". Each count is stored as one less than
    // the size.
    QByteArray text = sheet.toUtf8() + "\r\n " + QByteArray::number(columns - 1) + " \r\n "
        + QByteArray::number(rows - 1) + " \r\n";
    // x is the outer loop, so row-major input is written column by column. Each cell is followed
    // by a comma, the last one too: {0, 1, -1, 3} becomes "0,-1,1,3,".
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            text += QByteArray::number(rowMajor[static_cast<std::size_t>(y * columns + x)]) + ',';
    return text + "\r\n" + name + "\r\n";
}

// Cells for a tilemason map: -1 for an empty cell, otherwise a tile of the sheet from 0 to tiles -
// 1.
std::vector<int> randomMapCells(int count, int tiles, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back(random() % 5 == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(tiles)));
    return cells;
}

// One case of the round-trip tests between map-to-tmx, Tiled and tmx-to-map.
struct RoundTripCase {
    const char *name;
    int columns;
    int rows;
    int tiles;
    QByteArray mapName;
    QString sheetFolder; // where the sheet lies, beside the .map
    QString tmxFolder;   // where the TMX is written
};

// Each case lists: name, columns, rows, tiles on the sheet, map name, sheet folder and TMX folder.
// The fourth name holds non-ASCII UTF-8 bytes.
const RoundTripCase RoundTrips[] = {
    {"one cell", 1, 1, 1, "dot", "", ""},
    {"40 x 25 with empty cells", 40, 25, 30, "level one", "", ""},
    {"sheet in another folder, TMX in a third", 17, 9, 64, "caves", "art", "tiled/maps"},
    {"a name past ASCII", 5, 3, 8, "h\xc3\xb6hle", "gfx", ""},
    {"tall", 2, 60, 3, "tower", "", "out"},
};

// A case's sheet and map, written in their folders (level.map at the top),
// and where its TMX goes.
struct RoundTripFiles {
    // Absolute, cleaned path of the sheet. The map names the sheet by this path, and the
    // round-trip test compares against it.
    QString sheet;
    // The sheet picture, which gives the expected pixels.
    QImage sheetImage;
    // The cells in row-major order, -1 where empty.
    std::vector<int> cells;
    // The map file's exact bytes, which tmx-to-map must reproduce.
    QByteArray map;
    // Absolute path where map-to-tmx is to write the TMX.
    QString tmx;
};

// Writes the sheet and level.map for one case. The seed sets both the sheet and the cells.
RoundTripFiles writeRoundTripMap(const QDir &dir, const RoundTripCase &c, unsigned seed)
{
    RoundTripFiles files;
    // An empty folder becomes ".", so mkpath still reports success.
    EXPECT_TRUE(dir.mkpath(c.sheetFolder.isEmpty() ? "." : c.sheetFolder));
    EXPECT_TRUE(dir.mkpath(c.tmxFolder.isEmpty() ? "." : c.tmxFolder));
    // cleanPath removes the doubled separator that an empty folder name would leave.
    files.sheet = QDir::cleanPath(dir.filePath(c.sheetFolder + "/tiles.png"));
    files.sheetImage = mapSheet(c.tiles, seed);
    EXPECT_TRUE(files.sheetImage.save(files.sheet));
    files.cells = randomMapCells(c.columns * c.rows, c.tiles, seed);
    files.map = tilemasonMap(files.sheet, c.columns, c.rows, files.cells, c.mapName);
    // level.map always sits at the top of the folder, so the sheet and the TMX lie in folders
    // relative to it.
    EXPECT_TRUE(writeAll(dir.filePath("level.map"), files.map));
    files.tmx = QDir::cleanPath(dir.filePath(c.tmxFolder + "/level.tmx"));
    return files;
}

TEST(TiledMaps, MapToTmxIsOpenedByTiledWithTheSameCellsAndTileset)
{
    for (const RoundTripCase &c : RoundTrips) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        // The seed must match between the sheet and the cells, which writeRoundTripMap gets from
        // one argument.
        const RoundTripFiles files = writeRoundTripMap(dir, c, 7);
        const QString &sheet = files.sheet;
        const QImage &sheetImage = files.sheetImage;
        const std::vector<int> &cells = files.cells;
        const QString &tmx = files.tmx;
        // Run in the test folder, so the relative name level.map resolves there.
        const MasonRun run = runMason({"map-to-tmx", "level.map", "-o", tmx}, dir.path());
        ASSERT_EQ(run.status, 0) << run.err.constData();

        // Tiled reads it and writes it as JSON: the same cells, the sheet
        // named by its path from the TMX, 8 x 8 tiles, the name.
        exportMap(dir, "json", tmx, dir.filePath("level.json"));
        // Tiled's JSON of the TMX is read back to check what Tiled understood from it.
        const QJsonObject json = QJsonDocument::fromJson(readAll(dir.filePath("level.json"))).object();
        EXPECT_EQ(json.value("width").toInt(), c.columns);
        EXPECT_EQ(json.value("height").toInt(), c.rows);
        EXPECT_EQ(json.value("tilewidth").toInt(), 8);
        const QJsonArray tilesets = json.value("tilesets").toArray();
        ASSERT_EQ(tilesets.size(), 1);
        const QJsonObject tileset = tilesets[0].toObject();
        EXPECT_EQ(tileset.value("firstgid").toInt(), 1);
        EXPECT_EQ(tileset.value("tilewidth").toInt(), 8);
        EXPECT_EQ(tileset.value("tileheight").toInt(), 8);
        EXPECT_EQ(tileset.value("columns").toInt(), 8);
        // (The JSON names it from where the JSON is.)
        EXPECT_EQ(QDir::cleanPath(dir.filePath(tileset.value("image").toString())), sheet);
        // map-to-tmx must keep the map's name as the map's only property, named "name".
        const QJsonArray properties = json.value("properties").toArray();
        ASSERT_EQ(properties.size(), 1);
        EXPECT_EQ(properties[0].toObject().value("name").toString(), "name");
        EXPECT_EQ(properties[0].toObject().value("value").toString(), QString::fromUtf8(c.mapName));
        const QJsonArray layers = json.value("layers").toArray();
        ASSERT_EQ(layers.size(), 1);
        const QJsonArray data = layers[0].toObject().value("data").toArray();
        ASSERT_EQ(data.size(), c.columns * c.rows);
        // The tileset's firstgid is 1, so tile t has GID t + 1 and an empty cell (-1) becomes GID
        // 0.
        for (int i = 0; i < data.size(); ++i)
            EXPECT_EQ(data[i].toInteger(), cells[static_cast<std::size_t>(i)] + 1) << "cell " << i;

        // And Tiled's renderer draws the sheet's tiles where the map has them.
        QImage expected(c.columns * 8, c.rows * 8, QImage::Format_ARGB32);
        // 0 is transparent, so empty cells stay clear and match Tiled's empty cells after
        // normalized.
        expected.fill(0);
        // Cell i lies at column i % columns and row i / columns. Tile t lies at sheet column t % 8
        // and row t / 8, so tile 10 starts at pixel (16, 8).
        for (int i = 0; i < c.columns * c.rows; ++i) {
            const int tile = cells[static_cast<std::size_t>(i)];
            if (tile >= 0)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        expected.setPixel(i % c.columns * 8 + x, i / c.columns * 8 + y,
                                          sheetImage.pixel(tile % 8 * 8 + x, tile / 8 * 8 + y));
        }
        // The layer is asked for by the map's name, so map-to-tmx has to name its one layer after
        // the map.
        EXPECT_EQ(firstDifference(rasterize(dir, tmx, QString::fromUtf8(c.mapName)), reducedTo15Bits(expected)),
                  "equal");
    }
}

TEST(TiledMaps, MapToTmxAndBackIsTheSameMapByteForByte)
{
    for (const RoundTripCase &c : RoundTrips) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temporary;
        const QDir dir(temporary.path());
        // A different seed from the other round-trip test, so the two tests cover different cells.
        const RoundTripFiles files = writeRoundTripMap(dir, c, 8);
        const QByteArray &original = files.map;
        const QString &tmx = files.tmx;
        ASSERT_EQ(runMason({"map-to-tmx", "level.map", "-o", tmx}, dir.path()).status, 0);

        // Straight back, after Tiled has saved it again as TMX, and from
        // Tiled's JSON form.
        exportMap(dir, "tmx", tmx, QFileInfo(tmx).dir().filePath("resaved.tmx"));
        // The JSON goes beside the TMX, so tmx-to-map must resolve the sheet from that folder too.
        exportMap(dir, "json", tmx, QFileInfo(tmx).dir().filePath("level.tmj"));
        // All three forms must give back the same bytes: mason's TMX, Tiled's re-saved TMX and
        // Tiled's JSON.
        for (const QString &from :
             {tmx, QFileInfo(tmx).dir().filePath("resaved.tmx"), QFileInfo(tmx).dir().filePath("level.tmj")}) {
            SCOPED_TRACE(from.toStdString());
            // back.map is overwritten for each form, and each is compared before the next one
            // runs.
            const MasonRun back = runMason({"tmx-to-map", from, "-o", "back.map"}, dir.path());
            ASSERT_EQ(back.status, 0) << back.err.constData();
            EXPECT_EQ(readAll(dir.filePath("back.map")), original);
        }
        // Standard output takes the same bytes.
        const MasonRun toOut = runMason({"tmx-to-map", tmx, "-o", "-"}, dir.path());
        ASSERT_EQ(toOut.status, 0) << toOut.err.constData();
        EXPECT_EQ(toOut.out, original);
    }
}

TEST(TiledMaps, WithoutOutputTheFileGoesBesideTheInput)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    ASSERT_TRUE(dir.mkpath("maps"));
    ASSERT_TRUE(mapSheet(4, 1).save(dir.filePath("maps/tiles.png")));
    // A 2 x 2 map with one empty cell, whose sheet lies in maps/.
    const QByteArray original = tilemasonMap(dir.filePath("maps/tiles.png"), 2, 2, {0, 1, -1, 3}, "small");
    ASSERT_TRUE(writeAll(dir.filePath("maps/small.level.map"), original));
    // With no -o, only the last suffix is replaced: small.level.map becomes small.level.tmx beside
    // it.
    ASSERT_EQ(runMason({"map-to-tmx", "maps/small.level.map"}, dir.path()).status, 0);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("maps/small.level.tmx")));
    // The map is removed first, so finding it again proves tmx-to-map wrote it.
    ASSERT_TRUE(QFile::remove(dir.filePath("maps/small.level.map")));
    ASSERT_EQ(runMason({"tmx-to-map", "maps/small.level.tmx"}, dir.path()).status, 0);
    EXPECT_EQ(readAll(dir.filePath("maps/small.level.map")), original);
    // A TMX written to standard output names the sheet from the working
    // folder.
    const MasonRun toOut = runMason({"map-to-tmx", "maps/small.level.map", "-o", "-"}, dir.path());
    ASSERT_EQ(toOut.status, 0) << toOut.err.constData();
    // The sheet's path is given relative to the working folder, because there is no output file to
    // be relative to.
    EXPECT_TRUE(toOut.out.contains("source=\"maps/tiles.png\"")) << toOut.out.constData();
}

TEST(TiledMaps, LayerChoosesTheLayersToConvert)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    // Three layers; the options below ask for two of them in reverse order.
    const MapPlan plan{"layers", 5, 3, 8, "csv", "", {{"a.png", "", 4, 2, 2}}, {"sky", "hills", "town"}, 5};
    const QString tmx = writeTiledMap(dir, plan);
    const MasonRun run = runMason(
        {"gba-bg", tmx, "--layer", "town", "--layer", "sky", "--format", "bin", "-o", "out", "--quiet"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err.constData();
    // The file's order, not the options': sky first, then town.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.2.map.bin")));
    const QString names[] = {"sky", "town"};
    for (int i = 0; i < 2; ++i) {
        testsupport::GbaScreen screen;
        // With 8-pixel tiles, the screen has as many columns and rows as the map has cells.
        screen.columns = 5;
        screen.rows = 3;
        screen.screenblocks = false;
        QString error;
        const std::optional<QImage> shown
            = decodeGbaBackground(readAll(dir.filePath("out.tiles.bin")), readAll(dir.filePath("out.pal.bin")),
                                  readAll(dir.filePath(QStringLiteral("out.%1.map.bin").arg(i))), screen, &error);
        ASSERT_TRUE(shown) << error.toStdString();
        // Each numbered map must show what Tiled draws for the layer at that position in the
        // file's order.
        EXPECT_EQ(firstDifference(*shown, rasterize(dir, tmx, names[i])), "equal") << names[i].toStdString();
    }
}

TEST(TiledMaps, WhatCannotBeConvertedIsExitOneWithAClearLine)
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    // Two 8 x 8 tiles, matching the tileset below.
    ASSERT_TRUE(sheetPicture(2, 1, 8, 1).save(dir.filePath("sheet.png")));
    // One 16 x 16 tile, used by the cases with another tile size.
    ASSERT_TRUE(sheetPicture(1, 1, 16, 1).save(dir.filePath("big.png")));
    // The usual tileset: two 8 x 8 tiles, GIDs 1 and 2.
    const QByteArray tileset
        = "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"2\" "
          "columns=\"2\"><image source=\"sheet.png\" width=\"16\" height=\"8\"/></tileset>";
    // Builds a 2 x 2 TMX around a layer's data. `extra` goes between the tileset and the layer,
    // and `orientation` may be changed.
    const auto tmx = [&tileset](const QByteArray &data, const QByteArray &extra = {},
                                const QByteArray &orientation = "orthogonal") {
        return "<?xml version=\"1.0\"?>\n<map orientation=\"" + orientation
            + "\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">\n" + tileset + extra
            + "\n<layer name=\"ground\" width=\"2\" height=\"2\">" + data + "</layer>\n</map>\n";
    };
    // Four cells packed with zlib. The case below cuts 5 bytes off the end so the stream is
    // incomplete.
    const QByteArray zlib
        = testsupport::packed(testsupport::littleEndianGids({1, 2, 2, 1}), testsupport::Packing::Zlib);
    // One bad input: the file, extra options, the command that reads it and a part of the error
    // line it must print.
    struct Case {
        const char *name;
        QByteArray file;
        QStringList args; // after the command and the file
        const char *command;
        const char *message;
    };
    // Some cases are made by replacing text in a valid map, so the text replaced must appear
    // exactly as the lambda writes it.
    const Case cases[] = {
        {"malformed XML", tmx("<data encoding=\"csv\">1,2,2,1</dato>"), {}, "gba-bg", "malformed XML at line"},
        {"base64 that does not decode",
         tmx("<data encoding=\"base64\">AQ=A=AAAC</data>"),
         {},
         "gba-bg",
         "layer \"ground\": the layer's base64 data does not decode"},
        {"zlib stream cut short",
         tmx("<data encoding=\"base64\" compression=\"zlib\">" + zlib.left(zlib.size() - 5).toBase64() + "</data>"),
         {},
         "gba-bg",
         "layer \"ground\": the zlib data is cut short"},
        {"data too short for the layer",
         tmx("<data encoding=\"csv\">1,2,2</data>"),
         {},
         "gba-bg",
         "layer \"ground\": the layer's data holds 3 of its 4 cells"},
        {"tileset picture missing",
         tmx("<data encoding=\"csv\">1,2,2,1</data>").replace("sheet.png", "gone.png"),
         {},
         "gba-bg",
         "cannot read the picture"},
        {"GID past every tileset",
         tmx("<data encoding=\"csv\">1,2,3,1</data>"),
         {},
         "gba-bg",
         "cell (0, 1) holds GID 3, past every tileset"},
        {"100000 x 100000 cells",
         "<map orientation=\"orthogonal\" width=\"100000\" height=\"100000\" tilewidth=\"8\" tileheight=\"8\">"
         "<layer name=\"l\" width=\"100000\" height=\"100000\"><data encoding=\"csv\">1</data></layer></map>",
         {},
         "gba-bg",
         "the map is 100000 x 100000 cells"},
        {"diagonal flip",
         tmx("<data encoding=\"csv\">1,2,2,536870913</data>"),
         {},
         "gba-bg",
         "layer \"ground\", cell (1, 1) is flipped diagonally"},
        {"isometric",
         tmx("<data encoding=\"csv\">1,2,2,1</data>", {}, "isometric"),
         {},
         "gba-bg",
         "isometric maps are not supported"},
        {"infinite",
         tmx("<data encoding=\"csv\">1,2,2,1</data>").replace("<map ", "<map infinite=\"1\" "),
         {},
         "gba-bg",
         "infinite maps are not supported"},
        {"image layer",
         tmx("<data encoding=\"csv\">1,2,2,1</data>", "<imagelayer name=\"sky\"/>"),
         {},
         "gba-bg",
         "image layer \"sky\" is not supported; name the tile layers to convert with --layer"},
        {"tile objects",
         tmx("<data encoding=\"csv\">1,2,2,1</data>", "<objectgroup name=\"things\"><object gid=\"1\"/></objectgroup>"),
         {},
         "gba-bg",
         "tile objects in object layer \"things\" is not supported"},
        {"a layer that is not there",
         tmx("<data encoding=\"csv\">1,2,2,1</data>"),
         {"--layer", "sky"},
         "gba-bg",
         "has no tile layer named \"sky\" (its tile layers: \"ground\")"},
        {"tiles of 12 pixels",
         tmx("<data encoding=\"csv\">1,2,2,1</data>")
             .replace("tilewidth=\"8\" tileheight=\"8\">\n", "tilewidth=\"12\" tileheight=\"8\">\n"),
         {},
         "gba-bg",
         "the map's tiles are 12 x 8 pixels; both sides must be multiples of 8"},
        {"tileset of another tile size",
         tmx("<data encoding=\"csv\">1,2,2,1</data>")
             .replace(tileset,
                      "<tileset firstgid=\"1\" name=\"big\" tilewidth=\"16\" tileheight=\"16\">"
                      "<image source=\"big.png\"/></tileset>"),
         {},
         "gba-bg",
         "tileset \"big\" has tiles of 16 x 16 pixels, the map 8 x 8"},
        {"tmx-to-map of a flipped tile",
         tmx("<data encoding=\"csv\">1,2,2,2147483649</data>"),
         {},
         "tmx-to-map",
         "cell (1, 1) is flipped, which a tilemason map cannot hold"},
        {"tmx-to-map of two tilesets",
         tmx("<data encoding=\"csv\">1,2,3,1</data>",
             "<tileset firstgid=\"3\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"sheet.png\"/>"
             "</tileset>"),
         {},
         "tmx-to-map",
         "uses the tilesets \"s\" and \"t\"; a tilemason map has one tile sheet"},
        {"tmx-to-map of two layers",
         tmx("<data encoding=\"csv\">1,2,2,1</data>",
             "<layer name=\"top\" width=\"2\" height=\"2\"><data encoding=\"csv\">0,0,0,0</data></layer>"),
         {},
         "tmx-to-map",
         "has 2 tile layers (\"top\", \"ground\"); name one with --layer"},
        {"tmx-to-map of 16 x 16 tiles",
         tmx("<data encoding=\"csv\">1,1,1,1</data>")
             .replace(tileset,
                      "<tileset firstgid=\"1\" name=\"big\" tilewidth=\"16\" tileheight=\"16\">"
                      "<image source=\"big.png\"/></tileset>")
             .replace("tilewidth=\"8\" tileheight=\"8\">\n", "tilewidth=\"16\" tileheight=\"16\">\n"),
         {},
         "tmx-to-map",
         "the map's tiles are 16 x 16 pixels; a tilemason map's are 8 x 8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same bad.tmx.
        ASSERT_TRUE(writeAll(dir.filePath("bad.tmx"), c.file));
        QStringList args{c.command, "bad.tmx"};
        args += c.args;
        // gba-bg takes a base name for its several files, while tmx-to-map takes the file's name.
        args += {"-o", QLatin1String(c.command) == QLatin1String("gba-bg") ? "out" : "out.map"};
        const MasonRun run = runMason(args, dir.path());
        // Each failure must exit with 1 and print a single line beginning "mason: " on standard
        // error.
        EXPECT_EQ(run.status, 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.err.startsWith("mason: ")) << run.err.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        // After a failure, neither out.c nor out.map may exist.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.c")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.map")));
    }

    // map-to-tmx refuses a map whose cell names a tile off its sheet.
    ASSERT_TRUE(writeAll(dir.filePath("off.map"), tilemasonMap(dir.filePath("sheet.png"), 2, 1, {1, 2}, "off")));
    const MasonRun off = runMason({"map-to-tmx", "off.map"}, dir.path());
    EXPECT_EQ(off.status, 1);
    EXPECT_TRUE(off.err.contains("cell (1, 0) holds tile 2, outside the 2 tiles of")) << off.err.constData();
    // With no -o, the TMX would go beside off.map as off.tmx, so nothing may be written there.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("off.tmx")));
}

} // namespace
