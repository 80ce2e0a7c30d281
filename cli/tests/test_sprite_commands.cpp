/*
 * Runs the mason sprite commands through runMason in a temporary folder and checks exit status,
 * standard output and standard error against what the sprite library itself produces. SetUp saves
 * sampleProject() as sample.velk, so each test starts from the same project on disk. Expected
 * bytes come from encodeProject, exportSourceText and exportHeaderText rather than stored files.
 * Status 0 is success, 1 a failure to read or write, and 2 a usage error. Failure tests also check
 * that previous files keep their bytes and that no stray file is left.
 */
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include "cli/tests/masonrun.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace spritemason;

namespace {

// Three sprites in both depths, one deleted, painted pixels.
SpriteProject sampleProject()
{
    SpriteProject p;
    p.SelectColour(0x37);
    // The second argument is the area's last block on a grid whose rows are 32 blocks apart: 2+33
    // is one row down and one column right, 2 by 2 blocks of 8 pixels, which sprite-info reports
    // as 4 blocks used.
    p.CreateSprite(2, 2 + 33); // 0: 16x16, bank 3
    // Only sprites created while this is on get 256 colours; it is switched off again so sprites 2
    // and 3 are 16-colour.
    p.setCreationDepth256(true);
    // 239 is 7 rows and 15 columns on, 16 by 8 blocks; at 256 colours two blocks side by side make
    // 8 pixels, so this is 64x64 with 128 blocks used.
    p.CreateSprite(100, 100 + 239); // 1: 64x64 256 colours
    p.setCreationDepth256(false);
    p.CreateSprite(40, 40 + 1);     // 2: 16x8 (deleted below)
    // 227 is 7 rows and 3 columns on: 4 by 8 blocks, 32x64, 32 blocks used.
    p.CreateSprite(600, 600 + 227); // 3: 32x64
    p.SetSpritePixel(1, 10, 20, 0xEE);
    p.SetSpritePixel(0, 3, 3, 5);
    // Deleting sprite 2 leaves a gap: sprite-info later lists 0, 1 and 3, so the remaining sprites
    // keep their numbers.
    p.SelectSprite(2);
    p.DeleteSprite();
    return p;
}

class SpriteCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = dir.filePath("sample.velk");
        // The project is saved by the library's saveProjectFile, so every command here reads a
        // file mason did not write itself.
        ASSERT_TRUE(saveProjectFile(sampleProject(), project.toStdString()));
    }
    QTemporaryDir dir;
    QString project;
};

} // namespace

TEST_F(SpriteCommands, NewWritesTheStartUpProject)
{
    const MasonRun run = runMason({"sprite-new", "fresh.velk"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    // sprite-new must write exactly the encoding of a default-constructed project.
    EXPECT_EQ(readAll(dir.filePath("fresh.velk")), testsupport::byteArrayOf(encodeProject(SpriteProject())));
}

TEST_F(SpriteCommands, ToCWritesExactlyWhatExportWrites)
{
    struct Case {
        QStringList options;
        QString base;
        bool comments;
    };
    // The base name turns each character that is not a letter, digit or underscore into an
    // underscore: "my sprites (big)!" has two spaces, "(", ")" and "!", giving my_sprites__big__;
    // without --name the base is gba_sprites.
    const Case cases[] = {
        {{}, "gba_sprites", true},
        {{"--name", "my sprites (big)!", "--no-comments"}, "my_sprites__big__", false},
    };
    const SpriteProject expected = sampleProject();
    for (const Case &c : cases) {
        const MasonRun run = runMason(QStringList{"sprite-to-c", project} + c.options, dir.path());
        EXPECT_EQ(run.status, 0) << run.err.constData();
        EXPECT_EQ(readAll(dir.filePath(c.base + ".c")),
                  QByteArray::fromStdString(exportSourceText(expected, c.comments)));
        // The header depends only on the base name, the source on the project and on whether
        // comments are kept.
        EXPECT_EQ(readAll(dir.filePath(c.base + ".h")),
                  QByteArray::fromStdString(exportHeaderText(c.base.toStdString())));
    }
}

TEST_F(SpriteCommands, ToCWritesIntoTheChosenFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    // Run from the system's temporary folder so the files can only reach out through --folder,
    // which here also comes before the project name.
    const MasonRun run
        = runMason({"sprite-to-c", "--folder", dir.filePath("out"), project, "--name", "s"}, QDir::tempPath());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), (QStringList{"s.c", "s.h"}));
    // The printed line names the written source by its path inside the chosen folder.
    EXPECT_TRUE(run.out.contains(dir.filePath("out/s.c").toUtf8()));
}

TEST_F(SpriteCommands, InfoListsTheDefinedSprites)
{
    const MasonRun run = runMason({"sprite-info", project}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out,
              "sprite 0: size 16x16, depth 16, tile base 2, bank 3, blocks used 4\n"
              "sprite 1: size 64x64, depth 256, tile base 100, bank 0, blocks used 128\n"
              "sprite 3: size 32x64, depth 16, tile base 600, bank 3, blocks used 32\n");
    // A project with no sprites still succeeds and says so on standard output.
    const MasonRun fresh = runMason({"sprite-new", "f.velk"}, dir.path());
    ASSERT_EQ(fresh.status, 0);
    const MasonRun empty = runMason({"sprite-info", "f.velk"}, dir.path());
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, QByteArray("no sprites defined\n"));
}

TEST_F(SpriteCommands, BadProjectFilesFailWithAMessage)
{
    QByteArray badRecord = readAll(project);
    badRecord[ProjectTableOffset + 4] = 3; // sprite 0 gets shape 3
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // A file cut to 100 bytes, one byte past the fixed size of 35866, a changed header text and a
    // bad sprite record must each be named with its reason.
    const Case cases[] = {
        {"short.velk", readAll(project).left(100), "100 bytes"},
        {"long.velk", readAll(project) + "x", "longer than 35866 bytes"},
        {"header.velk", "VELK Sprite Projekt" + readAll(project).mid(19), "header"},
        {"record.velk", badRecord, "sprite 0: shape 3"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(writeAll(dir.filePath(c.name), c.bytes));
        // Both commands must refuse every bad file the same way, with status 1 and nothing on
        // standard output.
        for (const char *command : {"sprite-info", "sprite-to-c"}) {
            const MasonRun run = runMason({command, c.name}, dir.path());
            EXPECT_EQ(run.status, 1) << command << " " << c.name;
            EXPECT_TRUE(run.err.contains(c.name)) << run.err.constData();
            EXPECT_TRUE(run.err.contains(c.reason)) << run.err.constData();
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    const MasonRun missing = runMason({"sprite-info", "missing.velk"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("missing.velk"));
    // None of the failed sprite-to-c runs may leave its default outputs behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("gba_sprites.c")));
    EXPECT_FALSE(QFile::exists(dir.filePath("gba_sprites.h")));
}

TEST_F(SpriteCommands, UnwritableTargetsFail)
{
    const MasonRun newRun = runMason({"sprite-new", dir.filePath("no/such/dir/x.velk")}, dir.path());
    EXPECT_EQ(newRun.status, 1);
    EXPECT_TRUE(newRun.err.contains("no/such/dir/x.velk"));
    // With --folder naming a folder that does not exist, the message names the header's path in
    // it.
    const MasonRun toC = runMason({"sprite-to-c", project, "--folder", dir.filePath("nowhere")}, dir.path());
    EXPECT_EQ(toC.status, 1);
    EXPECT_TRUE(toC.err.contains("nowhere/gba_sprites.h"));
}

TEST_F(SpriteCommands, UsageErrors)
{
    // Missing or extra file names, an option without its value and an option sprite-to-c does not
    // take are all usage errors.
    const QStringList cases[] = {
        {"sprite-new"},
        {"sprite-new", "a.velk", "b.velk"},
        {"sprite-info"},
        {"sprite-info", "a.velk", "b.velk"},
        {"sprite-to-c"},
        {"sprite-to-c", "sample.velk", "--name"},
        {"sprite-to-c", "sample.velk", "--colour"},
        {"sprite-to-c", "sample.velk", "other.velk"},
    };
    for (const QStringList &args : cases) {
        const MasonRun run = runMason(args, dir.path());
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.endsWith(" --help')\n")) << args.join(' ').toStdString();
    }
    // Usage errors write nothing: only the fixture's project is in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"sample.velk"});
}

TEST_F(SpriteCommands, AFullDiskFailsEveryOutputAndKeepsThePreviousFiles)
{
    const QString fresh = dir.filePath("fresh.velk");
    const QString header = dir.filePath("gba_sprites.h");
    const QString source = dir.filePath("gba_sprites.c");
    for (const QString &path : {fresh, header, source})
        ASSERT_TRUE(writeAll(path, "previous"));
    const QStringList commands[] = {{"sprite-new", fresh}, {"sprite-to-c", project, "--folder", dir.path()}};
    for (const QStringList &command : commands) {
        MasonRun run;
        {
            // The limit is scoped to this block so only the mason run happens under it; the
            // previous files were written before it and are read after it.
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            run = runMason(command, dir.path());
        }
        EXPECT_EQ(run.status, 1) << qPrintable(command.first());
        // The system's own reason, never "Unknown error".
        EXPECT_TRUE(run.err.contains("cannot")) << run.err.constData();
        EXPECT_TRUE(run.err.contains("File too large")) << run.err.constData();
    }
    for (const QString &path : {fresh, header, source})
        EXPECT_EQ(readAll(path), "previous") << qPrintable(path);
    // sample.velk and the three previous files and nothing else: a failed write leaves no
    // temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// A temporary name made by adding a suffix to a name of 255 bytes (the longest
// a file system allows) would be too long: existing files of every length
// up to that are replaced.
TEST_F(SpriteCommands, ExistingFilesWithTheLongestNamesAreReplaced)
{
    for (const int length : {249, 255}) {
        // length - 5 characters plus the five of .velk: for 255 that is 250 n's and .velk, a name
        // of exactly 255 bytes.
        const QString path = dir.filePath(QString(length - 5, 'n') + ".velk");
        ASSERT_TRUE(writeAll(path, "previous"));
        const MasonRun run = runMason({"sprite-new", path}, dir.path());
        EXPECT_EQ(run.status, 0) << length << ": " << run.err.constData();
        EXPECT_EQ(readAll(path), testsupport::byteArrayOf(encodeProject(SpriteProject()))) << length;
    }
}

// What a command prints must arrive: a full standard output is a failure.
TEST_F(SpriteCommands, AFailedWriteToStandardOutputExitsWithOne)
{
    const QStringList commands[] = {{"sprite-info", project}, {"sprite-new", "-"}};
    for (const QStringList &command : commands) {
        // Standard output goes to /dev/full, where every write fails; sprite-new with - writes the
        // project there instead of to a file.
        const MasonRun run = runMason(command, dir.path(), "/dev/full");
        EXPECT_EQ(run.status, 1) << qPrintable(command.join(' '));
        EXPECT_TRUE(run.err.contains("standard output")) << run.err.constData();
    }
    // The same command with a working standard output succeeds, so the failure above comes from
    // the output and not from the arguments.
    const MasonRun run = runMason({"sprite-new", "-"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out, testsupport::byteArrayOf(encodeProject(SpriteProject())));
}
