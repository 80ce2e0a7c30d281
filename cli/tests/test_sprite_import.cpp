// mason sprite-import against fixed expected files. The fixtures beside this
// file (fixtures/sprite_import, see its README) were written once and checked
// on their own: start.velk is the start project, gradient.png and four.png the
// pictures, and each expected-NAME.velk and expected-NAME.png the project and
// the preview one command line gives.
#include "cli/tests/masonrun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

QString fixturePath(const QString &name)
{
    // MASON_FIXTURES is a string literal joined to /sprite_import/ at compile time; the name is
    // appended at run time.
    return QStringLiteral(MASON_FIXTURES "/sprite_import/") + name;
}

QByteArray fixture(const QString &name)
{
    const QByteArray bytes = readAll(fixturePath(name));
    // A missing or empty fixture is reported but does not stop the test, which then compares
    // against empty bytes and fails there too.
    EXPECT_FALSE(bytes.isEmpty()) << "missing fixture " << qPrintable(name);
    return bytes;
}

// A picture as the 32-bit pixels it decodes to, to compare pictures of any file type.
QImage pixelsOf(const QImage &picture)
{
    // RGB32 drops alpha and any palette, so a PNG and a BMP of the same pixels, or a fixture and a
    // new preview, compare equal as QImage values.
    return picture.convertToFormat(QImage::Format_RGB32);
}

QImage fixturePicture(const QString &name)
{
    // An unreadable fixture gives a null QImage, which never equals a decoded preview.
    return pixelsOf(QImage(fixturePath(name)));
}

class SpriteImportCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = dir.filePath("sample.velk");
        // original keeps start.velk's bytes so each test can restore sample.velk and prove that a
        // refusal left it unchanged.
        original = fixture("start.velk");
        ASSERT_TRUE(writeAll(project, original));
        // The pictures are copied into the folder so the commands can name them relative to it.
        for (const char *picture : {"gradient.png", "four.png"})
            ASSERT_TRUE(QFile::copy(fixturePath(picture), dir.filePath(picture)));
    }
    // Only the files the test expects are in the folder: nothing temporary.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    // Runs in the temporary folder, so every relative name in args resolves there.
    MasonRun import(const QStringList &args) const { return runMason(QStringList{"sprite-import"} + args, dir.path()); }

    QTemporaryDir dir;
    QString project;
    QByteArray original;
};

// One command line and what it must give.
struct Expected {
    const char *name; // expected-NAME.velk and expected-NAME.png
    QStringList args;
    const char *line; // what the command prints
};

// Start project: sprite 0 is 16x16 in 16 colours at block 0 (bank 3), sprite
// 1 16x16 in 256 colours at block 200; the gradient is 70x50 with a black
// top row and left column, four.png 16x8 in four colours and a black column.
const Expected expectedImports[] = {
    {"defaults", {"gradient.png", "--area", "300:365"}, "area 16x24, picture 70x50, 333 colours, palette entries 1-14"},
    {"crop",
     {"gradient.png", "--area", "300:333", "--x", "54", "--y", "9", "--start", "4"},
     "area 16x16, picture 70x50, 251 colours, palette entries 4-13"},
    {"depth256",
     {"gradient.png", "--area", "302:401", "--depth", "256", "--start", "200", "--colours", "20", "--bank", "9"},
     "area 16x32, picture 70x50, 438 colours, palette entries 200-216"},
    {"scale",
     {"gradient.png", "--area", "300:367", "--scale", "--keep-aspect", "--colours", "7"},
     "area 32x24, picture 70x50, 651 colours, palette entries 1-7"},
    {"four",
     {"four.png", "--area", "0:1", "--bank", "5", "--overwrite"},
     "area 16x8, picture 16x8, 4 colours, palette entries 81-84"},
};

} // namespace

// The start project is what the comment above says (independently of the
// code that reads it, the fixture's README shows its bytes).
TEST_F(SpriteImportCommand, TheStartProjectHoldsTwoSprites)
{
    // The 256-colour sprite uses 8 blocks for 16x16 where the 16-colour one uses 4, because at 256
    // colours two blocks side by side make 8 pixels.
    const MasonRun run = runMason({"sprite-info", "sample.velk"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(run.out,
              "sprite 0: size 16x16, depth 16, tile base 0, bank 3, blocks used 4\n"
              "sprite 1: size 16x16, depth 256, tile base 200, bank 0, blocks used 8\n");
}

TEST_F(SpriteImportCommand, WritesTheExpectedProjectAndPreview)
{
    // Areas are FIRST:LAST blocks on a grid whose rows are 32 blocks apart: 300:365 is two rows
    // and one column on, 2 by 3 blocks, the 16x24 of the defaults line; 302:401 at 256 colours is
    // 4 by 4 blocks, paired into 16x32.
    for (const Expected &e : expectedImports) {
        SCOPED_TRACE(e.name);
        // Imports without -o rewrite sample.velk in place, so each case starts again from the
        // start project.
        ASSERT_TRUE(writeAll(project, original));
        const MasonRun run = import(QStringList{"sample.velk"} + e.args + QStringList{"--preview", "preview.png"});
        EXPECT_EQ(run.status, 0) << run.err.constData();
        // With no output on standard output, the one summary line goes there.
        EXPECT_EQ(run.out, QByteArray(e.line) + "\n");
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_TRUE(readAll(project) == fixture(QStringLiteral("expected-%1.velk").arg(e.name)));
        // Pixels are compared first so a mismatch shows as a picture difference before the byte
        // comparison below.
        EXPECT_EQ(pixelsOf(QImage(dir.filePath("preview.png"))),
                  fixturePicture(QStringLiteral("expected-%1.png").arg(e.name)));
        // The file itself is the one the program has always written.
        EXPECT_TRUE(readAll(dir.filePath("preview.png")) == fixture(QStringLiteral("expected-%1.png").arg(e.name)));
        // Only the inputs and the two outputs remain: no temporary file survives.
        EXPECT_EQ(files(), (QStringList{"four.png", "gradient.png", "preview.png", "sample.velk"}));
        // Removed so that the next case's file list and preview are its own.
        ASSERT_TRUE(QFile::remove(dir.filePath("preview.png")));
    }
}

// -o and --output name the project's output, --preview's extension the
// picture type, and - standard output; the summary then goes to standard error.
// A BMP preview is the file the program has always written for it, byte for
// byte, as the PNG previews above are.
TEST_F(SpriteImportCommand, WritesTheExpectedBmpPreview)
{
    // expectedImports[4] is the four.png case; -o sends the project to out.velk, so sample.velk
    // must keep its original bytes.
    const Expected &four = expectedImports[4];
    const MasonRun run
        = import(QStringList{"sample.velk"} + four.args + QStringList{"--preview", "preview.bmp", "-o", "out.velk"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(readAll(dir.filePath("preview.bmp")) == fixture("expected-four.bmp"));
    EXPECT_TRUE(readAll(dir.filePath("out.velk")) == fixture("expected-four.velk"));
    EXPECT_EQ(readAll(project), original);
}

TEST_F(SpriteImportCommand, OutputNamesPictureTypesAndStandardOutput)
{
    // The crop import's expected project and preview are reused for every choice of where the
    // outputs go.
    const Expected &crop = expectedImports[1];
    const QByteArray expectedProject = fixture("expected-crop.velk");
    const QImage expectedPreview = fixturePicture("expected-crop.png");
    const QByteArray line = QByteArray(crop.line) + "\n";
    const QStringList importCrop = QStringList{"sample.velk"} + crop.args;
    struct Case {
        QStringList options;
        const char *projectFile; // where the project goes (nullptr: standard output)
        const char *previewFile; // where the preview goes (nullptr: standard output, "": nowhere)
        const char *previewType; // the file's first bytes
    };
    // ./sample.velk names the input by another path and writes in place, P.BMP shows the extension
    // is matched regardless of case, and - sends one output to standard output.
    const Case cases[] = {
        {{"-o", "out.velk"}, "out.velk", "", ""},
        {{"-o", "./sample.velk"}, "sample.velk", "", ""}, // in place by another name
        {{"--output", "out.velk", "--preview", "p.png"}, "out.velk", "p.png", "\x89PNG"},
        {{"-o", "out.velk", "--preview", "p.bmp"}, "out.velk", "p.bmp", "BM"},
        {{"--preview", "P.BMP"}, "sample.velk", "P.BMP", "BM"},
        {{"-o", "-"}, nullptr, "", ""},
        {{"--output", "-", "--preview", "p.bmp"}, nullptr, "p.bmp", "BM"},
        {{"--preview", "-"}, "sample.velk", nullptr, "\x89PNG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_TRUE(writeAll(project, original));
        const MasonRun run = import(importCrop + c.options);
        EXPECT_EQ(run.status, 0) << run.err.constData();
        // When a file goes to standard output the summary moves to standard error, so standard
        // output holds only that file.
        const bool standardOutput = !c.projectFile || !c.previewFile;
        EXPECT_EQ(standardOutput ? run.err : run.out, line);
        QStringList expectedFiles{"four.png", "gradient.png", "sample.velk"};
        if (c.projectFile) {
            EXPECT_TRUE(readAll(dir.filePath(c.projectFile)) == expectedProject);
            expectedFiles << c.projectFile;
        } else {
            EXPECT_TRUE(run.out == expectedProject);
        }
        // sample.velk must stay the start project unless the case writes the project into it.
        if (!c.projectFile || QByteArrayView(c.projectFile) != "sample.velk") {
            EXPECT_EQ(readAll(project), original);
        }
        // With no preview file the bytes come from standard output; an empty name means no
        // preview, and those bytes are not checked below.
        const QByteArray previewBytes
            = c.previewFile ? readAll(c.previewFile[0] ? dir.filePath(c.previewFile) : QString()) : run.out;
        if (!c.previewFile || c.previewFile[0]) {
            // \x89PNG and BM are the first bytes of PNG and BMP files, so this checks that the
            // type follows the extension, and that a preview on standard output is a PNG.
            EXPECT_TRUE(previewBytes.startsWith(c.previewType));
            EXPECT_EQ(pixelsOf(QImage::fromData(previewBytes)), expectedPreview);
        }
        if (c.previewFile && c.previewFile[0])
            expectedFiles << c.previewFile;
        // The in-place case adds sample.velk a second time.
        expectedFiles.removeDuplicates();
        expectedFiles.sort();
        EXPECT_EQ(files(), expectedFiles);
        // Outputs are deleted so the next case starts with only the three inputs.
        for (const QString &file : files()) {
            if (!QStringList{"four.png", "gradient.png", "sample.velk"}.contains(file)) {
                ASSERT_TRUE(QFile::remove(dir.filePath(file)));
            }
        }
    }
}

// Every refusal leaves the project as it was and no file behind.
TEST_F(SpriteImportCommand, RefusalsExitWithOneAndTouchNothing)
{
    // notes.txt is text, short.velk a cut copy of the project, huge.png a PNG whose refusal must
    // name 30000x30000, and folder a directory that -o cannot replace with a file.
    ASSERT_TRUE(writeAll(dir.filePath("notes.txt"), "not a picture\n"));
    ASSERT_TRUE(writeAll(dir.filePath("short.velk"), original.left(100)));
    QByteArray huge = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200007530000075300802000000e9456fed"
        "0000000c49444154789c6360a03d00000064000186643c35");
    ASSERT_TRUE(writeAll(dir.filePath("huge.png"), huge));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        QStringList args;
        const char *named;   // the file the message names
        const char *reason;  // part of the reason
        const char *message; // the whole line, where it is fixed here
    };
    // The areas meet the start project's sprites: 0:0 overlaps 16-colour sprite 0 and needs
    // --overwrite, while even with --overwrite 0:1 at 256 colours and 200:200 at 16 colours are
    // refused because the sprite they meet has the other depth.
    const Case cases[] = {
        {{"missing.velk", "gradient.png", "--area", "300:300"}, "missing.velk", "cannot load", nullptr},
        {{"short.velk", "gradient.png", "--area", "300:300"}, "short.velk", "100 bytes", nullptr},
        {{"sample.velk", "missing.png", "--area", "300:300"}, "missing.png", "cannot read picture", nullptr},
        {{"sample.velk", "notes.txt", "--area", "300:300"},
         "notes.txt",
         "not a BMP, JPEG, GIF or PNG",
         "mason: cannot read picture notes.txt: not a BMP, JPEG, GIF or PNG picture\n"},
        {{"sample.velk", "huge.png", "--area", "300:300"}, "huge.png", "30000x30000", nullptr},
        {{"sample.velk", "gradient.png", "--area", "0:0"},
         "sample.velk",
         "--overwrite",
         "mason: sample.velk: the area 0:0 overlaps defined sprites (--overwrite imports over them)\n"},
        {{"sample.velk", "gradient.png", "--area", "0:1", "--depth", "256", "--overwrite"},
         "sample.velk",
         "other colour depth",
         "mason: sample.velk: the area 0:1 overlaps a sprite of the other colour depth\n"},
        {{"sample.velk", "gradient.png", "--area", "200:200", "--overwrite"},
         "sample.velk",
         "other colour depth",
         "mason: sample.velk: the area 200:200 overlaps a sprite of the other colour depth\n"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o", "no/such/dir/out.velk"},
         "out.velk",
         "cannot write",
         nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o", "folder"}, "folder", "cannot write", nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--preview", "no/dir/p.png"},
         "p.png",
         "cannot write",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const MasonRun run = import(c.args);
        EXPECT_EQ(run.status, 1) << run.err.constData();
        // Each refusal is a single line on standard error.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.constData();
        if (c.message) {
            EXPECT_EQ(run.err, c.message);
        }
        EXPECT_TRUE(run.out.isEmpty());
        // After every refusal the project and the folder's contents are unchanged: no partial
        // output and no temporary file.
        EXPECT_EQ(readAll(project), original);
        EXPECT_EQ(files(),
                  (QStringList{"four.png", "gradient.png", "huge.png", "notes.txt", "sample.velk", "short.velk"}));
    }
}

TEST_F(SpriteImportCommand, UsageErrorsExitWithTwo)
{
    struct Case {
        QStringList args;
        const char *reason; // the first line on standard error, when it matters
    };
    // 300:300 is one 8x8 block and 333:300 ends before it starts; at 256 colours whole block pairs
    // are needed, so 301:334 (first column 13, odd) and 300:334 (last column 14, even) are
    // refused; --x and --y must keep the area inside the 70x50 picture.
    const Case cases[] = {
        {{"sample.velk", "gradient.png"}, "mason sprite-import: --area FIRST:LAST is required"},
        {{"sample.velk", "--area", "300:300"}, "mason sprite-import: missing argument"},
        {{"sample.velk", "gradient.png", "extra", "--area", "300:300"}, "mason sprite-import: too many arguments"},
        {{"sample.velk", "gradient.png", "--area"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300"}, "mason sprite-import: --area takes FIRST:LAST, not '300'"},
        {{"sample.velk", "gradient.png", "--area", "300:x"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "333:300"},
         "mason sprite-import: --area 333:300 is not a rectangle of the grid from top-left to bottom-right"},
        {{"sample.velk", "gradient.png", "--area", "301:300"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "0:1024"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "301:334", "--depth", "256"}, nullptr}, // odd first column
        {{"sample.velk", "gradient.png", "--area", "300:334", "--depth", "256"},           // even last column
         "mason sprite-import: --area 300:334 is not a rectangle of the grid from top-left to bottom-right of whole "
         "block pairs "
         "(FIRST on an even column, LAST on an odd one)"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--depth", "8"},
         "mason sprite-import: --depth takes 16..256, not '8'"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--depth", "17"},
         "mason sprite-import: --depth takes 16 or 256"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--bank", "16"},
         "mason sprite-import: --bank takes 0..15, not '16'"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--bank", "-1"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--start", "0"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--start", "16"},
         "mason sprite-import: --start takes 1..15 with 16 colours"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--start", "abc"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--start", "+3"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:301", "--depth", "256", "--start", "256"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--start", "2", "--colours", "15"},
         "mason sprite-import: --colours takes 1..14 here"},
        {{"sample.velk", "gradient.png", "--area", "300:301", "--depth", "256", "--start", "250", "--colours", "7"},
         nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--colours", "0"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--keep-aspect"},
         "mason sprite-import: --keep-aspect needs --scale"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--scale", "--x", "1"},
         "mason sprite-import: --x and --y are crop offsets; they do not go with --scale"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--scale", "--y", "0"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--x", "-1"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--x", "63"}, // 70 - 8 = 62 at most
         "mason sprite-import: with a 70x50 picture and a 8x8 area, --x takes 0..62 and --y 0..42"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--y", "43"}, nullptr}, // 50 - 8 = 42 at most
        {{"sample.velk", "gradient.png", "--area", "300:334", "--y", "35"}, nullptr}, // 50 - 16 = 34 at most
        {{"sample.velk", "gradient.png", "--area", "300:300", "--colour", "3"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o", ""},
         "mason sprite-import: -o and --preview need a file name"},
        // Each option at most once, whichever of its names is used.
        {{"sample.velk", "gradient.png", "--area", "300:300", "--depth", "16", "--depth", "256"},
         "mason sprite-import: option 'depth' given more than once"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--area", "301:301"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o", "a.velk", "--output", "b.velk"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--scale", "--scale"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--preview", "a.png", "--preview", "b.png"}, nullptr},
        // The preview's type follows its extension.
        {{"sample.velk", "gradient.png", "--area", "300:300", "--preview", "p.gif"},
         "mason sprite-import: --preview writes a .png or .bmp picture, not 'p.gif'"},
        {{"sample.velk", "gradient.png", "--area", "300:300", "--preview", "preview"}, nullptr},
        {{"sample.velk", "gradient.png", "--area", "300:300", "-o", "-", "--preview", "-"},
         "mason sprite-import: -o and --preview cannot both be standard output"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const MasonRun run = import(c.args);
        // Status 2 separates usage errors from the refusals above, which exit with 1.
        EXPECT_EQ(run.status, 2) << run.err.constData();
        if (c.reason) {
            EXPECT_TRUE(run.err.startsWith(c.reason)) << run.err.constData();
        }
        // One line that points at the help.
        EXPECT_TRUE(run.err.endsWith(" (try 'mason sprite-import --help')\n")) << run.err.constData();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // No usage error wrote anything to the project or the folder.
    EXPECT_EQ(readAll(project), original);
    // The run after this shows that the crop limits are inclusive: --x 62 and --y 42 put the 8x8
    // area at the picture's bottom-right corner and succeed.
    EXPECT_EQ(files(), (QStringList{"four.png", "gradient.png", "sample.velk"}));

    // The crop range's edge itself is accepted.
    EXPECT_EQ(import({"sample.velk", "gradient.png", "--area", "300:300", "--x", "62", "--y", "42"}).status, 0);
}
