/*
 * Tests the C export of a sprite project: the base name and paths, the exact header text, the
 * source layout with and without comments, and the export command's dialogs and messages. The text
 * from exportHeaderText and exportSourceText is compared with what saveExport writes, so the text
 * generators and the file writer are checked against each other. Failures are provoked by a file
 * in place of a folder, an output path that is also an input, and a file size limit on the
 * process. Each failure must leave the folder as it was. A final test compiles the written files
 * with the system C compiler.
 */
#include "sprite_editor/core/exportcommand.h"
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/testfiles.h"

#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace spritemason;

namespace {

// The file's lines without their CR LF; fails the test on a bare LF or CR.
QList<QByteArray> crlfLines(const QByteArray &text)
{
    // The whole text must end in CR LF, so splitting on LF leaves an empty last piece, which is
    // dropped. Every other piece must end in CR, which is chopped off, and no further CR may
    // remain inside it.
    EXPECT_TRUE(text.endsWith("\r\n"));
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (QByteArray &l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        l.chop(1);
        EXPECT_FALSE(l.contains('\r')) << l.constData();
    }
    return lines;
}

// The line that follows a given line.
QByteArray lineAfter(const QList<QByteArray> &lines, const QByteArray &marker)
{
    // Gives an empty array when the marker is missing or is the last line. A comparison then fails
    // instead of reading past the end.
    const qsizetype at = lines.indexOf(marker);
    return at >= 0 && at + 1 < lines.size() ? lines[at + 1] : QByteArray();
}

// Every byte of sprite memory and every palette entry non-zero.
SpriteProject fullProject()
{
    SpriteProject p;
    // Pixel values cycle through 1 to 15 and are never 0. Palette entries run down from 0x7FFF to
    // 0x7F00. The loop then creates 128 sprites of two blocks each, from block i * 8, with colour
    // i selected before each one.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            p.SetAreaPixel(x, y, 1 + (x * 7 + y * 3) % 15);
    for (int i = 0; i < 256; ++i)
        p.setPaletteEntry(i, static_cast<std::uint16_t>(0x7FFF - i));
    for (int i = 0; i < 128; ++i) {
        p.SelectColour(i);
        p.CreateSprite(i * 8, i * 8 + 1);
    }
    return p;
}

// The first line of every exported file, built from makerWebAddress so the test follows that
// value.
const QByteArray kToolLine
    = "/* produced by Nocta Spritemason (" + QByteArray::fromStdString(makerWebAddress()) + ") */";

} // namespace

TEST(SpriteExport, BaseNameReplacesPunctuation)
{
    // Spaces and the punctuation shown become underscores one for one, so "my sprites (big)!"
    // keeps all 17 of its characters.
    const std::pair<const char *, const char *> cases[] = {
        {"gba-sprites", "gba_sprites"},
        {"my sprites (big)!", "my_sprites__big__"},
        {"a+b?c", "a_b_c"},
        {"plain_name9", "plain_name9"},
    };
    for (auto [name, base] : cases)
        EXPECT_EQ(exportBaseName(name), base);
    // Only those ASCII characters are replaced: a name in another script
    // keeps its bytes.
    EXPECT_EQ(exportBaseName("gr\xC3\xBC\xC3\x9F"
                             "e (2)"),
              "gr\xC3\xBC\xC3\x9F"
              "e__2_");
    // Folder and name are joined with a slash as given; the folder's own trailing slash is not
    // collapsed.
    const ExportPaths paths = exportPathsFor("/tmp/out/", "x");
    EXPECT_EQ(paths.source, "/tmp/out//x.c");
    EXPECT_EQ(paths.header, "/tmp/out//x.h");
}

TEST(SpriteExport, HeaderFile)
{
    // The header declares 128 * 4 OAM halfwords, 32 * 32 * 16 tile halfwords and 256 palette
    // entries, inside a guard macro made from the base name.
    const QList<QByteArray> expected = {
        "#ifndef HEADER_my_sprites__big__",
        "#define HEADER_my_sprites__big__",
        "",
        kToolLine,
        "",
        "extern const unsigned short nxsprite[128*4];",
        "extern const unsigned short nxspriteData[32*32*16];",
        "extern const unsigned short nxpalette[256];",
        "",
        "",
        "#define HEADER_my_sprites__big__",
        "#endif",
    };
    EXPECT_EQ(crlfLines(qtBytes(exportHeaderText(exportBaseName("my sprites (big)!")))), expected);
    // The tool line embeds this address, so it must not be empty.
    EXPECT_FALSE(makerWebAddress().empty());
}

TEST(SpriteExport, StartUpExport)
{
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    // With only the folder set, the default settings name the files gba_sprites, and the written
    // bytes must match the generators exactly.
    ASSERT_TRUE(saveExport(SpriteProject(), settings));
    const QByteArray header = readAll(dir.filePath("gba_sprites.h"));
    const QByteArray source = readAll(dir.filePath("gba_sprites.c"));
    EXPECT_EQ(header, qtBytes(exportHeaderText("gba_sprites")));
    EXPECT_TRUE(header.startsWith("#ifndef HEADER_gba_sprites\r\n#define HEADER_gba_sprites\r\n"));
    EXPECT_EQ(source, qtBytes(exportSourceText(SpriteProject(), true)));

    const QList<QByteArray> lines = crlfLines(source);
    EXPECT_EQ(lines[0], kToolLine);
    // A fresh project has no sprites and blank tiles. Each of the 128 OAM lines is four zero
    // halfwords, and each of the 1024 tile lines is sixteen zero halfwords. The last line of an
    // array ends in a space instead of a comma.
    int unusedSprites = 0, zeroTiles = 0;
    const QByteArray zeroTile = "  " + QByteArray("0x0000, ").repeated(15) + "0x0000";
    for (const QByteArray &l : lines) {
        unusedSprites += l == " 0x0000, 0x0000, 0x0000, 0x0000," || l == " 0x0000, 0x0000, 0x0000, 0x0000 ";
        zeroTiles += l == zeroTile + ',' || l == zeroTile + ' ';
    }
    EXPECT_EQ(unusedSprites, 128);
    EXPECT_EQ(zeroTiles, 1024);
    EXPECT_EQ(lineAfter(lines, "/* sprite 127 (0x7f) */"), " 0x0000, 0x0000, 0x0000, 0x0000 ");
    EXPECT_EQ(lineAfter(lines, "/* block 1023 */"), zeroTile + ' ');
    EXPECT_EQ(lineAfter(lines, "/* palette 0 */"),
              "  0x0000, 0x0010, 0x0200, 0x0210, 0x4000, 0x4010, 0x4200, 0x6318, 0x4210, 0x001F, 0x03E0, "
              "0x03FF, 0x7C00, 0x7C1F, 0x7FE0, 0x7FFF,");
    EXPECT_EQ(lineAfter(lines, "/* palette 15 */").right(9), ", 0x7E1F "); // 31 x 1025 + 0x200
    // The source ends with the palette's closing line followed by a six-line stub copy function.
    const QList<QByteArray> tail = lines.mid(lines.size() - 6);
    EXPECT_EQ(tail,
              (QList<QByteArray>{"}; /* end of nxpalette */", "/* copy into GBA ram func */",
                                 "void copyInToGBARam( int bank )", "{", "/* to write !*/", "}"}));
}

TEST(SpriteExport, SpriteLines)
{
    SpriteProject p;
    p.CreateSprite(0, 33); // 0: 16x16 16 colours, bank 0
    p.setCreationDepth256(true);
    p.CreateSprite(34, 34 + 33); // 1: tall 8x16 256 colours at block 34
    p.setCreationDepth256(false);
    p.SelectColour(0x3A);
    p.CreateSprite(5, 5 + 103); // 2: wide 64x32 at block 5, bank 3
    p.setCreationDepth256(true);
    p.CreateSprite(1022 - 32, 1023); // 3: 8x16 256 colours at the last block pair
    const QList<QByteArray> lines = crlfLines(qtBytes(exportSourceText(p, true)));
    // The third halfword carries the first block, with the bank in its top nibble: sprite 2 shows
    // 0x3005 for bank 3, block 5, and sprite 3 shows 0x03DE, which is block 990.
    EXPECT_EQ(lineAfter(lines, "/* sprite 0 (0x0) */"), "  0x00A0, 0x40F0, 0x0000, 0x0000,");
    EXPECT_EQ(lineAfter(lines, "/* sprite 1 (0x1) */"), "  0xA0A0, 0x00F0, 0x0022, 0x0000,");
    EXPECT_EQ(lineAfter(lines, "/* sprite 2 (0x2) */"), "  0x40A0, 0xC0F0, 0x3005, 0x0000,");
    EXPECT_EQ(lineAfter(lines, "/* sprite 3 (0x3) */"), "  0xA0A0, 0x00F0, 0x03DE, 0x0000,");
    // Sprite 4 was never created, so its line is all zeros.
    EXPECT_EQ(lineAfter(lines, "/* sprite 4 (0x4) */"), " 0x0000, 0x0000, 0x0000, 0x0000,");
}

TEST(SpriteExport, TileDataIsLittleEndianHalfwords)
{
    SpriteProject p;
    p.setCreationDepth256(true);
    // Two 8-bit pixels pack into one halfword low byte first, so 0x34 followed by 0x12 reads as
    // 0x1234.
    p.SetAreaPixel(0, 0, 0x34);          // byte 0 of block 0
    p.SetAreaPixel(1, 0, 0x12);          // byte 1
    p.SetAreaPixel(0, 8 * 31 + 4, 0xAB); // tile row 4 starts the right block, 993
    const QList<QByteArray> lines = crlfLines(qtBytes(exportSourceText(p, true)));
    EXPECT_TRUE(lineAfter(lines, "/* line 0  block 0 */").startsWith("  0x1234, 0x0000,"));
    EXPECT_TRUE(lineAfter(lines, "/* block 993 */").startsWith("  0x00AB, 0x0000,"));
}

TEST(SpriteExport, CommentsOnAndOff)
{
    const SpriteProject p;
    const QList<QByteArray> with = crlfLines(qtBytes(exportSourceText(p, true)));
    int lineComments = 0, blockComments = 0, spriteComments = 0, paletteComments = 0;
    for (const QByteArray &l : with) {
        lineComments += l.startsWith("/* line ");
        blockComments += l.startsWith("/* block ");
        spriteComments += l.startsWith("/* sprite ") && l != "/* sprite tile data */";
        paletteComments += l.startsWith("/* palette ");
    }
    // Blocks are listed 32 to a line of the area. The first block of each of the 32 lines gets a
    // line comment instead of a block comment, which leaves 1024 - 32 = 992 block comments.
    EXPECT_EQ(lineComments, 32);
    EXPECT_EQ(blockComments, 992);
    EXPECT_EQ(spriteComments, 128);
    EXPECT_EQ(paletteComments, 16);
    EXPECT_TRUE(with.contains("/* line 1  block 32 */"));
    EXPECT_EQ(with[with.indexOf("/* line 1  block 32 */") - 2], "/* block 31 */");
    EXPECT_TRUE(with.contains("/* sprite 26 (0x1a) */"));
    for (const char *comment : {"/* OAM data 128 sprites each of 4 shorts (2 words) */", "/* sprite tile data */",
                                "/* game boy sprite palette */"})
        EXPECT_TRUE(with.contains(comment)) << comment;
    // With comments on, every sprite, block and palette data line has its own comment before it.
    // That gives 2 * 128 = 256, 2 * 1024 = 2048 and 2 * 16 = 32 lines, plus the section headers,
    // openers, closers and the five-line function.
    EXPECT_EQ(with.size(), 3 + 1 + 1 + 256 + 1 + 1 + 1 + 2048 + 1 + 1 + 1 + 32 + 1 + 5);

    const QList<QByteArray> without = crlfLines(qtBytes(exportSourceText(p, false)));
    QList<QByteArray> comments;
    for (const QByteArray &l : without)
        if (l.contains("/*"))
            comments << l;
    // With comments off, only the tool line, the array closers and the function's own comments
    // remain.
    EXPECT_EQ(comments,
              (QList<QByteArray>{kToolLine, "}; /* end of nxsprite */", "}; /* end of nxspriteData */",
                                 "}; /* end of nxpalette */", "/* copy into GBA ram func */", "/* to write !*/"}));
    EXPECT_EQ(without.size(), 3 + 1 + 128 + 1 + 1 + 1024 + 1 + 1 + 16 + 1 + 5);
}

TEST(SpriteExport, CommandRefusesOneDimensionalMapping)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    dialogs.exportAnswers.push_back(settings);
    // Passing false selects one-dimensional mapping. The command warns and returns before asking
    // for settings, so no defaults are recorded and nothing is written.
    exportCommand(SpriteProject(), dialogs, false, dir.path());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Unable to export in 1D mode\r\n Not implemented YET");
    EXPECT_EQ(dialogs.messages[0].title, "Not Imlemented YET");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(dialogs.exportDefaults.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(SpriteExport, CommandWritesOrCancels)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // An empty answer stands for cancelling the export dialog. There is no message and no file,
    // yet the dialog was still offered its defaults.
    dialogs.exportAnswers.push_back(std::nullopt);
    exportCommand(SpriteProject(), dialogs, true, dir.path());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    ASSERT_EQ(dialogs.exportDefaults.size(), 1u);
    EXPECT_EQ(dialogs.exportDefaults[0].name, "gba-sprites");
    EXPECT_EQ(dialogs.exportDefaults[0].folder, dir.path().toStdString());
    EXPECT_TRUE(dialogs.exportDefaults[0].comments);

    ExportSettings chosen;
    chosen.name = "my sprites (big)!";
    chosen.folder = dir.path().toStdString();
    chosen.comments = false;
    dialogs.exportAnswers.push_back(chosen);
    // The chosen name becomes the base name of both files, and comments off produces the
    // comment-free source.
    exportCommand(SpriteProject(), dialogs, true, dir.path());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "The data has been exported");
    EXPECT_EQ(dialogs.messages[0].title, "Export OK");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"my_sprites__big__.c", "my_sprites__big__.h"}));
    EXPECT_EQ(readAll(dir.filePath("my_sprites__big__.c")), qtBytes(exportSourceText(SpriteProject(), false)));
}

TEST(SpriteExport, UnwritableFolderNamesBothPaths)
{
    QTemporaryDir dir;
    // A regular file where the folder should be: nothing can be created in it.
    const QString folder = dir.filePath("not-a-folder");
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedDialogs dialogs;
    ExportSettings settings;
    settings.folder = folder.toStdString();
    dialogs.exportAnswers.push_back(settings);
    // The warning names both file paths, joined by CR LF, and is shown application-modal.
    exportCommand(SpriteProject(), dialogs, true, folder);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Unable to export to\r\n\"H\" file path:" + folder + "/gba_sprites.h\r\n\"C\" file path:" + folder
                  + "/gba_sprites.c");
    EXPECT_EQ(dialogs.messages[0].title, "File Error");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(dialogs.messages[0].modality, MessageModality::Application);
}

// An export whose header or source would replace the project read is
// refused before either file is written, with the file layer's reason.
TEST(SpriteExport, AnOutputThatIsAnInputIsRefusedBeforeWriting)
{
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    settings.name = "hero";
    const QString project = dir.filePath("hero.c");
    ASSERT_TRUE(writeAll(project, "the project"));
    ExportPaths paths;
    mason::Error why;
    // The last argument lists input paths. The source path hero.c equals one of them, so
    // saveExport fills in paths and why and returns false without writing either file.
    EXPECT_FALSE(saveExport(SpriteProject(), settings, &paths, &why, {project.toStdString()}));
    EXPECT_EQ(paths.source, project.toStdString());
    EXPECT_EQ(why, paths.source + " is also an input (" + project.toStdString() + ")");
    EXPECT_EQ(readAll(project), "the project");
    EXPECT_FALSE(QFile::exists(dir.filePath("hero.h")));
}

TEST(SpriteExport, FailedWriteLeavesNoFileUnderTheFinalNames)
{
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    // The source file (over 100 KB) cannot be written completely.
    mason::Error why;
    bool written = true;
    {
        // Limits the size of any file the process writes, while the full project's source needs
        // over 100 KB. The test stops if the limit could not be set, so it cannot pass with no
        // limit in place.
        testsupport::ScopedFileSizeLimit limit(50000);
        ASSERT_TRUE(limit.active());
        written = saveExport(fullProject(), settings, nullptr, &why);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(why.empty());
    // Not even a temporary or partial file may stay behind; the folder's listing is printed if one
    // does.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << QDir(dir.path()).entryList().join(' ').toStdString();
}

// Every save path of the sprite editor, with previous files in place and a
// disk that takes only a few bytes (less than a write buffer holds): each
// reports the failure and leaves the previous files byte for byte.
TEST(SpriteSave, AFullDiskFailsEverySavePathAndKeepsThePreviousFiles)
{
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    const QString project = dir.filePath("game.velk");
    const QString header = dir.filePath("gba_sprites.h");
    const QString source = dir.filePath("gba_sprites.c");
    for (const QString &path : {project, header, source})
        ASSERT_TRUE(writeAll(path, "previous " + path.toUtf8()));
    mason::Error projectWhy;
    mason::Error exportWhy;
    bool saved = true;
    bool exported = true;
    {
        testsupport::ScopedFileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        // The project file and the export are both written from a full project under the same
        // limit. Each must report its failure and keep the old contents.
        saved = saveProjectFile(fullProject(), project.toStdString(), &projectWhy);
        exported = saveExport(fullProject(), settings, nullptr, &exportWhy);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(projectWhy.empty());
    EXPECT_FALSE(exported);
    EXPECT_FALSE(exportWhy.empty());
    for (const QString &path : {project, header, source})
        EXPECT_EQ(readAll(path), "previous " + path.toUtf8()) << qPrintable(path);
    // Hidden entries are counted too, so a leftover temporary file would push the count above 3.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(SpriteExport, ExportedFilesCompile)
{
    // Needs a C compiler named cc on the search path.
    const QString cc = QStandardPaths::findExecutable("cc");
    ASSERT_FALSE(cc.isEmpty()) << "a C compiler is needed";
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    settings.name = "full sprites";
    ASSERT_TRUE(saveExport(fullProject(), settings));
    // A user of the header, compiled on its own: the declarations are C too.
    QFile user(dir.filePath("user.c"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    // Including the header twice exercises its include guard, and reading one element of each
    // array uses all three declarations.
    user.write(
        "#include \"full_sprites.h\"\n#include \"full_sprites.h\"\n"
        "unsigned first(void) { return nxsprite[0] + nxspriteData[0] + nxpalette[0]; }\n");
    user.close();
    for (const char *file : {"full_sprites.c", "user.c"}) {
        QProcess compiler;
        compiler.setWorkingDirectory(dir.path());
        compiler.setProcessChannelMode(QProcess::MergedChannels);
        // Each file is compiled alone as pedantic C99 with extra warnings. The merged output must
        // be empty, not just the exit code zero.
        compiler.start(cc, {"-std=c99", "-c", "-Wall", "-Wextra", "-Wno-unused-parameter", "-pedantic", file});
        ASSERT_TRUE(compiler.waitForFinished(120000));
        EXPECT_EQ(compiler.exitCode(), 0) << file;
        EXPECT_EQ(compiler.readAll(), QByteArray()) << file; // not one warning
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("full_sprites.o")));
}
