#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include "masonrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace spritemason;

namespace {

// Sprites of both depths: 0 is 16x16 in 16 colours at block 0 (bank 3), 1 is
// 16x16 in 256 colours at block 200; block 300 onwards is free.
SpriteProject startProject()
{
    SpriteProject p;
    p.SelectColour(0x37);
    p.CreateSprite(0, 33);
    p.setCreationDepth256(true);
    p.CreateSprite(200, 200 + 35);
    p.setCreationDepth256(false);
    return p;
}

// A smooth picture with many colours and a black border (transparent).
QImage samplePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           x == 0 || y == 0 ? qRgb(0, 0, 0) : qRgb(x * 255 / width, y * 255 / height, (x * y) % 256));
    return image;
}

class SpriteImportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = dir.filePath("sample.velk");
        ASSERT_TRUE(SaveProjectFile(startProject(), project));
        original = readAll(project);
        ASSERT_TRUE(samplePicture(70, 50).save(dir.filePath("picture.png")));
    }
    // Only the files the test expects are in the folder: nothing temporary.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QString project;
    QByteArray original;
};

// What the editor's import gives on the same project and picture.
struct Expected {
    QByteArray project;
    QByteArray line;
    QImage preview;
};

Expected editorImport(int first, int last, bool depth256, int bank, const ImportSettings &settings,
                      const QImage &picture)
{
    SpriteProject p = startProject();
    p.setCreationDepth256(depth256);
    p.SelectColour(bank * 16 + 7);
    const auto request = MakeImportRequest(first, last, depth256);
    EXPECT_TRUE(request);
    const auto outcome = ImportPicture(p, *request, PreparePicture(picture), settings);
    EXPECT_TRUE(outcome);
    return {EncodeProject(p), ImportSummary(*outcome).toUtf8() + "\n", outcome->rendering.preview};
}

} // namespace

TEST_F(SpriteImportCommand, WritesWhatTheEditorsImportWrites)
{
    struct Case {
        const char *name;
        QStringList options;
        int first, last;
        bool depth256;
        int bank;
        ImportSettings settings;
    };
    auto settings = [](PlacementMode mode, bool keep, int x, int y, int start, int colours) {
        return ImportSettings{
            .mode = mode, .keepAspect = keep, .offsetX = x, .offsetY = y, .startIndex = start, .colours = colours};
    };
    const Case cases[] = {
        {"defaults", {"--area", "300:365"}, 300, 365, false, 0, settings(PlacementMode::Crop, false, 0, 0, 1, 15)},
        {"crop offsets",
         {"--area", "300:333", "--x", "54", "--y", "9", "--start", "4"},
         300,
         333,
         false,
         0,
         settings(PlacementMode::Crop, false, 54, 9, 4, 12)},
        {"256 colours",
         {"--area", "302:401", "--depth", "256", "--start", "200", "--colours", "20", "--bank", "9"},
         302,
         401,
         true,
         9,
         settings(PlacementMode::Crop, false, 0, 0, 200, 20)},
        {"scale keeping the aspect",
         {"--area", "300:367", "--scale", "--keep-aspect", "--colours", "7"},
         300,
         367,
         false,
         0,
         settings(PlacementMode::Scale, true, 0, 0, 1, 7)},
        {"bank 5 over sprite 0",
         {"--area", "1:98", "--bank", "5", "--overwrite", "--scale"},
         1,
         98,
         false,
         5,
         settings(PlacementMode::Scale, false, 0, 0, 1, 15)},
    };
    const QImage picture = samplePicture(70, 50);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(project, original));
        const Expected expected = editorImport(c.first, c.last, c.depth256, c.bank, c.settings, picture);
        const MasonRun run
            = runMason(QStringList{"sprite-import", "sample.velk", "picture.png"} + c.options, dir.path());
        EXPECT_EQ(run.status, 0) << run.err.constData();
        EXPECT_EQ(run.out, expected.line);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_TRUE(readAll(project) == expected.project);
        EXPECT_EQ(files(), (QStringList{"picture.png", "sample.velk"}));
    }

    // Sprite 0 really moved to bank 5 in that case.
    ASSERT_TRUE(writeAll(project, original));
    ASSERT_EQ(runMason({"sprite-import", "sample.velk", "picture.png", "--area", "1:98", "--bank", "5", "--overwrite"},
                       dir.path())
                  .status,
              0);
    SpriteProject loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, project));
    EXPECT_EQ(loaded.entry(0).paletteBank, 5);
    EXPECT_EQ(loaded.entry(1).paletteBank, 0);
}

TEST_F(SpriteImportCommand, OutputAndPreviewFiles)
{
    const ImportSettings settings;
    const Expected expected = editorImport(300, 300 + 35, false, 0, settings, samplePicture(70, 50));
    const MasonRun run = runMason({"sprite-import", "sample.velk", "picture.png", "--area", "300:335", "-o", "out.velk",
                                   "--preview", "preview.png"},
                                  dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(readAll(project), original);
    EXPECT_TRUE(readAll(dir.filePath("out.velk")) == expected.project);
    const QImage preview(dir.filePath("preview.png"));
    ASSERT_EQ(preview.size(), QSize(32, 16));
    EXPECT_EQ(preview.convertToFormat(QImage::Format_RGB32), expected.preview);
    EXPECT_EQ(preview.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(files(), (QStringList{"out.velk", "picture.png", "preview.png", "sample.velk"}));
}

// Every refusal leaves the project as it was and no file behind.
TEST_F(SpriteImportCommand, RefusalsExitWithOneAndTouchNothing)
{
    ASSERT_TRUE(writeAll(dir.filePath("notes.txt"), "not a picture\n"));
    ASSERT_TRUE(writeAll(dir.filePath("short.velk"), original.left(100)));
    QByteArray huge = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200007530000075300802000000e9456fed"
        "0000000c49444154789c6360a03d00000064000186643c35");
    ASSERT_TRUE(writeAll(dir.filePath("huge.png"), huge));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        QStringList args;
        const char *named;  // the file the message names
        const char *reason; // part of the reason
    };
    const Case cases[] = {
        {{"missing.velk", "picture.png", "--area", "300:300"}, "missing.velk", "cannot load"},
        {{"short.velk", "picture.png", "--area", "300:300"}, "short.velk", "100 bytes"},
        {{"sample.velk", "missing.png", "--area", "300:300"}, "missing.png", "cannot read picture"},
        {{"sample.velk", "notes.txt", "--area", "300:300"}, "notes.txt", "not a BMP, JPEG, GIF or PNG"},
        {{"sample.velk", "huge.png", "--area", "300:300"}, "huge.png", "30000x30000"},
        {{"sample.velk", "picture.png", "--area", "0:0"}, "sample.velk", "--overwrite"},
        {{"sample.velk", "picture.png", "--area", "0:1", "--depth", "256", "--overwrite"},
         "sample.velk",
         "other colour depth"},
        {{"sample.velk", "picture.png", "--area", "200:200", "--overwrite"}, "sample.velk", "other colour depth"},
        {{"sample.velk", "picture.png", "--area", "300:300", "-o", "no/such/dir/out.velk"}, "out.velk", "cannot write"},
        {{"sample.velk", "picture.png", "--area", "300:300", "-o", "folder"}, "folder", "cannot write"},
        {{"sample.velk", "picture.png", "--area", "300:300", "--preview", "no/dir/p.png"}, "p.png", "cannot write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const MasonRun run = runMason(QStringList{"sprite-import"} + c.args, dir.path());
        EXPECT_EQ(run.status, 1) << run.err.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(readAll(project), original);
        EXPECT_EQ(files(), (QStringList{"huge.png", "notes.txt", "picture.png", "sample.velk", "short.velk"}));
    }
}

TEST_F(SpriteImportCommand, UsageErrorsExitWithTwo)
{
    const QStringList cases[] = {
        {"sample.velk", "picture.png"},
        {"sample.velk", "--area", "300:300"},
        {"sample.velk", "picture.png", "extra", "--area", "300:300"},
        {"sample.velk", "picture.png", "--area"},
        {"sample.velk", "picture.png", "--area", "300"},
        {"sample.velk", "picture.png", "--area", "300:x"},
        {"sample.velk", "picture.png", "--area", "333:300"}, // last left of and above first
        {"sample.velk", "picture.png", "--area", "301:300"},
        {"sample.velk", "picture.png", "--area", "0:1024"},
        {"sample.velk", "picture.png", "--area", "301:334", "--depth", "256"}, // odd first column
        {"sample.velk", "picture.png", "--area", "300:334", "--depth", "256"}, // even last column
        {"sample.velk", "picture.png", "--area", "300:300", "--depth", "8"},
        {"sample.velk", "picture.png", "--area", "300:300", "--bank", "16"},
        {"sample.velk", "picture.png", "--area", "300:300", "--bank", "-1"},
        {"sample.velk", "picture.png", "--area", "300:300", "--start", "0"},
        {"sample.velk", "picture.png", "--area", "300:300", "--start", "16"},
        {"sample.velk", "picture.png", "--area", "300:300", "--start", "abc"},
        {"sample.velk", "picture.png", "--area", "300:300", "--start", "+3"},
        {"sample.velk", "picture.png", "--area", "300:301", "--depth", "256", "--start", "256"},
        {"sample.velk", "picture.png", "--area", "300:300", "--start", "2", "--colours", "15"},
        {"sample.velk", "picture.png", "--area", "300:301", "--depth", "256", "--start", "250", "--colours", "7"},
        {"sample.velk", "picture.png", "--area", "300:300", "--colours", "0"},
        {"sample.velk", "picture.png", "--area", "300:300", "--keep-aspect"},
        {"sample.velk", "picture.png", "--area", "300:300", "--scale", "--x", "1"},
        {"sample.velk", "picture.png", "--area", "300:300", "--scale", "--y", "0"},
        {"sample.velk", "picture.png", "--area", "300:300", "--x", "-1"},
        {"sample.velk", "picture.png", "--area", "300:300", "--x", "63"}, // 70 - 8 = 62 at most
        {"sample.velk", "picture.png", "--area", "300:300", "--y", "43"}, // 50 - 8 = 42 at most
        {"sample.velk", "picture.png", "--area", "300:334", "--y", "35"}, // 50 - 16 = 34 at most
        {"sample.velk", "picture.png", "--area", "300:300", "--colour", "3"},
        {"sample.velk", "picture.png", "--area", "300:300", "-o"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const MasonRun run = runMason(QStringList{"sprite-import"} + args, dir.path());
        EXPECT_EQ(run.status, 2) << run.err.constData();
        EXPECT_TRUE(run.err.contains("usage: mason sprite-import")) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(readAll(project), original);
    EXPECT_EQ(files(), (QStringList{"picture.png", "sample.velk"}));

    // The crop range's edge itself is accepted.
    EXPECT_EQ(runMason({"sprite-import", "sample.velk", "picture.png", "--area", "300:300", "--x", "62", "--y", "42"},
                       dir.path())
                  .status,
              0);
}
