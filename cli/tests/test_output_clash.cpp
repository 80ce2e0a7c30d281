// An output that is also an input (or another output) is refused before
// anything is written, whichever way the two names reach the same file.
#include "map_editor/core/mapfile.h"

#include "cli/tests/masonrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// One refusal to check. expectedText is matched as a substring, so some cases leave out the
// parenthesised input.
struct ClashCase {
    const char *name;
    QStringList args;      // after "mason"
    QString protectedFile; // must keep its bytes
    QString expectedText;  // the refusal on standard error
};

class OutputClash : public ::testing::Test {
protected:
    // Builds the files every case refers to: a tile bitmap, two maps, a sprite project made by
    // mason itself, symlinks that give castle.map and game.c second names, a PNG picture, and a
    // palette from an earlier gba-bg run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage sheet(16, 16, QImage::Format_RGB32);
        sheet.fill(Qt::gray);
        ASSERT_TRUE(sheet.save(dir.filePath("tiles.bmp"), "BMP"));
        writeMap("castle.map", "castle");
        // A map file named x.c whose array name is x: its default output is itself.
        writeMap("x.c", "x");
        // The project is named game.c, the name that sprite-to-c --name game chooses for its
        // output, so that case clashes without -o.
        ASSERT_EQ(runMason({"sprite-new", "game.c"}, dir.path()).status, 0);
        ASSERT_TRUE(QFile::link("castle.map", dir.filePath("link.map")));
        ASSERT_TRUE(sheet.save(dir.filePath("pic.png"), "PNG"));
        // game.bmp is a link to the project, so a preview written there would land on game.c.
        ASSERT_TRUE(QFile::link("game.c", dir.filePath("game.bmp")));
        // A palette written by an earlier conversion, for the next to share.
        ASSERT_EQ(runMason({"gba-bg", "tiles.bmp", "--format", "bin", "-o", "shared", "--quiet"}, dir.path()).status,
                  0);
    }

    // ASSERT is allowed because this helper returns void, but a failure returns only from the
    // helper and SetUp carries on.
    void writeMap(const QString &fileName, const QString &name)
    {
        tilemason::MapDocument map;
        map.name = name.toStdString();
        map.tileSheetPath = dir.filePath("tiles.bmp").toStdString();
        map.grid.resize(2, 2);
        mason::Error error;
        ASSERT_TRUE(tilemason::saveMapFile(dir.filePath(fileName).toStdString(), map, &error)) << error;
    }

    QTemporaryDir dir;
};

TEST_F(OutputClash, EveryCommandRefusesAnOutputThatIsAnInput)
{
    // The clashes are reached through the same name, a symlink, a path through "sub/..", a default
    // output, a preview, a dependency file and a palette.
    const ClashCase cases[] = {
        {"map onto itself",
         {"map-to-c", "castle.map", "-o", "castle.map"},
         "castle.map",
         "castle.map is also an input (castle.map)"},
        {"map onto its tile sheet",
         {"map-to-c", "castle.map", "-o", "tiles.bmp"},
         "tiles.bmp",
         "tiles.bmp is also an input"},
        {"map onto itself through a link",
         {"map-to-c", "castle.map", "-o", "link.map"},
         "castle.map",
         "link.map is also an input (castle.map)"},
        {"map onto itself by another path",
         {"map-to-c", "castle.map", "-o", "./sub/../castle.map"},
         "castle.map",
         "is also an input (castle.map)"},
        {"map whose default output is itself", {"map-to-c", "x.c"}, "x.c", "x.c is also an input (x.c)"},
        {"sprite export onto its project",
         {"sprite-to-c", "game.c", "--name", "game"},
         "game.c",
         "game.c is also an input (game.c)"},
        {"sprite import onto its picture",
         {"sprite-import", "game.c", "pic.png", "--area", "300:300", "-o", "pic.png"},
         "pic.png",
         "pic.png is also an input (pic.png)"},
        {"sprite import preview onto its picture",
         {"sprite-import", "game.c", "pic.png", "--area", "300:300", "--preview", "./pic.png"},
         "pic.png",
         "./pic.png is also an input (pic.png)"},
        {"sprite import preview onto the project",
         {"sprite-import", "game.c", "pic.png", "--area", "300:300", "-o", "out.velk", "--preview", "game.bmp"},
         "game.c",
         "game.bmp is also an input (game.c)"},
        {"sprite import preview onto the output",
         {"sprite-import", "game.c", "pic.png", "--area", "300:300", "-o", "out.png", "--preview", "out.png"},
         "game.c",
         "out.png is also an output (out.png)"},
        {"background dependency file onto its map",
         {"gba-bg", "castle.map", "-o", "bg", "--depfile", "castle.map"},
         "castle.map",
         "castle.map is also an input (castle.map)"},
        {"background palette onto the fixed palette it reads",
         {"gba-bg", "tiles.bmp", "--palette", "shared.pal.bin", "--format", "bin", "-o", "shared"},
         "shared.pal.bin",
         "shared.pal.bin is also an input"},
    };
    // "./sub/../castle.map" has to pass through a folder that really exists.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    for (const ClashCase &c : cases) {
        // Snapshots are taken before each run, to show afterwards that nothing was written,
        // created or replaced.
        const QByteArray before = readAll(dir.filePath(c.protectedFile));
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        const MasonRun run = runMason(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(run.err.contains(c.expectedText.toUtf8())) << c.name << ": " << run.err.constData();
        EXPECT_EQ(readAll(dir.filePath(c.protectedFile)), before) << c.name;
        // Comparing the full listing, hidden files included, catches any new or temporary file the
        // refused run might have left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore) << c.name;
    }
}

} // namespace
