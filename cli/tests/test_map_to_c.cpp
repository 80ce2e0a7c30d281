/*
 * Runs mason's map-to-c command on maps saved by the editor's own saveMapFile, and holds its
 * output to what the editor's Export to C gives: formatCExport on the same file read back with
 * loadMapFile. The MapToC fixture writes a gray tile bitmap into a temporary folder in SetUp.
 * writeMap then saves a map naming that bitmap, and editorExport yields the bytes a successful run
 * must write. runMason returns the exit status and the captured standard output and error. The
 * tests therefore check status 0 for success, 1 for unreadable inputs or unwritable outputs and 2
 * for usage errors, together with the message and which files exist afterwards.
 */
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/core/qtmapfile.h"

#include "cli/tests/masonrun.h"
#include "testsupport/nonregularfiles.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace tilemason;

namespace {

// Puts the subcommand first, so each test passes only the map-to-c arguments.
MasonRun mapToC(const QStringList &args, const QString &workingDirectory)
{
    return runMason(QStringList{"map-to-c"} + args, workingDirectory);
}

class MapToC : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sheet = dir.filePath("tiles.bmp");
        QImage image(96, 40, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(sheet, "BMP"));
    }

    // A 5 x 3 map with tiles above 15, above 255 and empty cells, saved the
    // way the editor saves it.
    QString writeMap(const QString &fileName, const QString &name)
    {
        MapDocument map;
        map.name = name.toStdString();
        map.tileSheetPath = sheet.toStdString();
        map.grid.resize(5, 3);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 3; ++y)
                map.grid(x, y).Tile = static_cast<Integer>(x == y ? -1 : x * 70 + y);
        const QString path = dir.filePath(fileName);
        std::string error;
        // EXPECT rather than ASSERT, because this helper returns a value and ASSERT needs a void
        // function.
        EXPECT_TRUE(saveMapFile(path.toStdString(), map, &error)) << error;
        return path;
    }

    // What Export to C writes for the map after the editor has loaded it.
    QByteArray editorExport(const QString &mapPath)
    {
        std::string error;
        // Read back from disk instead of reusing the MapDocument, so the expectation goes through
        // the same file the command reads.
        const std::optional<LoadedMap> map = loadMapFile(mapPath, &error);
        EXPECT_TRUE(map) << error;
        // The empty result on a failed load avoids dereferencing an empty optional; the failed
        // EXPECT above has already marked the test.
        return map ? QByteArray::fromStdString(formatCExport(map->document)) : QByteArray();
    }

    QTemporaryDir dir;
    QString sheet;
};

} // namespace

TEST_F(MapToC, WritesWhatExportToCWrites)
{
    // The name "castle.map" becomes the array "castle", with its extension dropped.
    const QString map = writeMap("castle.map", "castle.map");
    const QString out = dir.filePath("out/level1.c");
    // The output's folder must exist beforehand; UnwritableOutputFailsWithStatusOne shows that a
    // missing folder fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const MasonRun run = mapToC({map, "-o", out}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    const QByteArray text = readAll(out);
    EXPECT_EQ(text, editorExport(map));
    // CRLF line ends and the first row as traced in writeMap, with the empty cell written as
    // 0x0FFFF.
    EXPECT_TRUE(text.startsWith("const u8 castle[ 5 * 3 ] = {\r\n0x0FFFF,0x46,0x8C,0xD2,0x118,\r\n"));
}

TEST_F(MapToC, DefaultOutputIsTheArrayNameBesideTheMap)
{
    struct Case {
        const char *file;
        const char *name;
        const char *output;
    };
    // The output takes the map's name up to its first dot and goes beside the map: "CASTLE.MAP"
    // gives "CASTLE.c", and with no name line "my.level.map" gives "my.c".
    const Case cases[] = {
        {"castle.map", "CASTLE.MAP", "CASTLE.c"},
        {"my.level.map", nullptr, "my.c"}, // four-line file: the name comes from the path
        {"town", "town", "town.c"},
    };
    QTemporaryDir elsewhere; // the working directory gets nothing
    for (const Case &c : cases) {
        const QString map = writeMap(c.file, c.name ? c.name : "");
        if (!c.name) { // drop the name line
            QByteArray bytes = readAll(map);
            bytes.chop(2); // the name line is empty here: cut its line end
            ASSERT_TRUE(writeAll(map, bytes));
        }
        const MasonRun run = mapToC({map}, elsewhere.path());
        EXPECT_EQ(run.status, 0) << c.file << run.err.constData();
        const QString out = dir.filePath(c.output);
        EXPECT_TRUE(QFile::exists(out)) << c.output;
        EXPECT_EQ(readAll(out), editorExport(map)) << c.file;
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(MapToC, UnreadableMapOrTileBitmapFailsWithStatusOne)
{
    // Hand-written maps in the same line layout: one names a bitmap that does not exist, one is
    // binary junk, and one declares 30000 by 30000 cells but lists only one.
    const QString noSheet = dir.filePath("nosheet.map");
    ASSERT_TRUE(
        writeAll(noSheet, dir.filePath("missing.bmp").toUtf8() + "\r\n 1 \r\n 1 \r\n0,0,0,0,\r\nnosheet.map\r\n"));
    const QString garbage = dir.filePath("garbage.map");
    ASSERT_TRUE(writeAll(garbage, QByteArray("\x00\x01\x02\xff", 4)));
    const QString huge = dir.filePath("huge.map");
    ASSERT_TRUE(writeAll(huge, sheet.toUtf8() + "\r\n 30000 \r\n 30000 \r\n0,\r\n"));
    // absent.map is never created. All four failures, from a missing file to a bad sheet, must
    // report "cannot read map" and leave no x.c behind.
    for (const QString &map : {dir.filePath("absent.map"), noSheet, garbage, huge}) {
        const MasonRun run = mapToC({map, "-o", dir.filePath("x.c")}, dir.path());
        EXPECT_EQ(run.status, 1) << qPrintable(map);
        EXPECT_TRUE(run.err.contains("cannot read map")) << run.err.constData();
        EXPECT_FALSE(QFile::exists(dir.filePath("x.c")));
    }
}

TEST_F(MapToC, UnwritableOutputFailsWithStatusOne)
{
    const QString map = writeMap("castle.map", "castle.map");
    // None of the output's folders exist; the run fails with status 1 instead of creating them.
    const MasonRun run = mapToC({map, "-o", dir.filePath("no/such/dir/castle.c")}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.constData();
}

TEST_F(MapToC, UsageErrorsGiveStatusTwo)
{
    const QString map = writeMap("castle.map", "castle.map");
    // Each line is a usage error: no map, -o without a value, two maps, an unknown option, and the
    // output given twice under the same or different names.
    const QStringList cases[] = {{},
                                 {map, "-o"},
                                 {map, map},
                                 {map, "--bogus"},
                                 {"-o", "a.c", "-o", "b.c", map},
                                 {"-o", "a.c", "--output", "b.c", map}};
    for (const QStringList &args : cases) {
        const MasonRun run = mapToC(args, dir.path());
        EXPECT_EQ(run.status, 2) << qPrintable(args.join(' '));
        // Every usage error ends with the hint that names this subcommand's help.
        EXPECT_TRUE(run.err.endsWith(" (try 'mason map-to-c --help')\n")) << run.err.constData();
    }
}

// The name on the map's fifth line never chooses where the output goes: only
// its last component names the file beside the map, and a name that leaves
// nothing usable is refused.
TEST_F(MapToC, TheMapNameOnlyNamesAFileBesideTheMap)
{
    struct Case {
        QString name;
        const char *output;
    };
    // Relative, absolute and backslash-separated names are cut to their last component. Names
    // whose last part is empty, "..", or ".map" with nothing before the dot are refused.
    const Case cases[] = {
        {"../victim/important.map", "important.c"},
        {dir.filePath("elsewhere/anywhere.map"), "anywhere.c"}, // an absolute name
        {"..\\..\\windows.map", "windows.c"},
        {"", nullptr},
        {"..", nullptr},
        {"sub/", nullptr},
        {"../.map", nullptr},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("maps"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("victim"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    // The file the "../victim" name would reach if it were followed as a path; it must keep its
    // bytes.
    ASSERT_TRUE(writeAll(dir.filePath("victim/important.c"), "precious"));
    for (const Case &c : cases) {
        // Each case saves over the same map file, so only the name line differs between runs.
        const QString map = writeMap("maps/hostile.map", c.name);
        const MasonRun run = mapToC({map}, dir.path());
        if (c.output) {
            EXPECT_EQ(run.status, 0) << qPrintable(c.name) << run.err.constData();
            EXPECT_EQ(readAll(dir.filePath("maps/") + c.output), editorExport(map)) << qPrintable(c.name);
        } else {
            EXPECT_EQ(run.status, 1) << qPrintable(c.name);
            EXPECT_TRUE(run.err.contains("leaves no file name")) << run.err.constData();
        }
    }
    EXPECT_EQ(readAll(dir.filePath("victim/important.c")), "precious");
    EXPECT_TRUE(QDir(dir.filePath("elsewhere")).isEmpty());
    QStringList written = QDir(dir.filePath("maps")).entryList(QDir::Files);
    written.sort();
    // The maps folder holds only the map and the three accepted outputs; important.c here is the
    // cut-down name, not the file in victim.
    EXPECT_EQ(written, (QStringList{"anywhere.c", "hostile.map", "important.c", "windows.c"}));
}

TEST_F(MapToC, AFullDiskFailsAndKeepsThePreviousOutput)
{
    const QString map = writeMap("castle.map", "castle.map");
    const QStringList outputs[] = {{}, {"-o", dir.filePath("chosen.c")}};
    for (const QStringList &output : outputs) {
        // With no -o, the default output is castle.c beside the map.
        const QString out = output.isEmpty() ? dir.filePath("castle.c") : output.last();
        // Seeds the output so the test can tell whether the failed run replaced it.
        ASSERT_TRUE(writeAll(out, "previous"));
        MasonRun run;
        {
            // The limit holds only inside this block, so the checks below read and write without
            // it; 16 bytes is far less than the export.
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            run = mapToC(QStringList{map} + output, dir.path());
        }
        EXPECT_EQ(run.status, 1) << qPrintable(out);
        EXPECT_TRUE(run.err.contains("cannot write")) << run.err.constData();
        EXPECT_EQ(readAll(out), "previous");
    }
    // Hidden files are counted too, so a temporary file left behind by either failed write would
    // make the count more than four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // sheet, map, two outputs
}

// Outputs that are not regular files: written directly, never replaced.
TEST_F(MapToC, SpecialOutputsAreWrittenNotReplaced)
{
    const QString map = writeMap("castle.map", "castle.map");
    const QByteArray expected = editorExport(map);

    // "-" sends the export to standard output.
    MasonRun run = mapToC({map, "-o", "-"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out, expected);

    // pipe.c is a FIFO with a reader. The export must arrive through it, and the node must not be
    // replaced by a regular file.
    testsupport::FifoCatcher fifo(dir.filePath("pipe.c"));
    ASSERT_TRUE(fifo.valid());
    run = mapToC({map, "-o", dir.filePath("pipe.c")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(fifo.takeBytes(), expected);
    EXPECT_TRUE(fifo.stillAFifo());

    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    ASSERT_TRUE(writeAll(dir.filePath("real/target.c"), "old"));
    // The link's relative target resolves from the link's own folder. The link must stay a link
    // and its target must receive the export.
    ASSERT_TRUE(QFile::link("real/target.c", dir.filePath("link.c")));
    run = mapToC({map, "-o", dir.filePath("link.c")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(QFileInfo(dir.filePath("link.c")).isSymLink());
    EXPECT_EQ(readAll(dir.filePath("real/target.c")), expected);

    ASSERT_TRUE(writeAll(dir.filePath("readonly.c"), "protected"));
    // Owner-read only. The run must refuse with a message containing "read-only", and the file
    // must keep its bytes.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("readonly.c"), QFileDevice::ReadOwner));
    run = mapToC({map, "-o", dir.filePath("readonly.c")}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("read-only")) << run.err.constData();
    EXPECT_EQ(readAll(dir.filePath("readonly.c")), "protected");

    // Device nodes named null and full; when they cannot be made the test is skipped, and the
    // checks above have already run.
    if (!testsupport::makeMemoryDevice(dir.filePath("null"), 3)
        || !testsupport::makeMemoryDevice(dir.filePath("full"), 7))
        GTEST_SKIP() << "making device nodes needs root";
    // Writing to the null device succeeds, and the node stays a character device.
    run = mapToC({map, "-o", dir.filePath("null")}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(testsupport::isCharacterDevice(dir.filePath("null")));
    // The full device rejects the write, giving status 1, and the node is kept as it was.
    run = mapToC({map, "-o", dir.filePath("full")}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.constData();
    EXPECT_TRUE(testsupport::isCharacterDevice(dir.filePath("full")));
}
