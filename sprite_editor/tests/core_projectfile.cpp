/*
 * Checks the sprite project file: the 35866-byte image that encodeProject builds, its
 * little-endian fields, save and load round trips, and the refusal of damaged images with exact
 * messages. Most tests build a project through the editing calls, then encode or save it, or patch
 * single record fields with putLittle32 to reach one check at a time. A failed load must leave the
 * target model, its block map, its selection and its subscribers as they were. A failed save must
 * leave the earlier file in place, and inputs that are not regular files are refused instead of
 * read.
 */
#include "sprite_editor/core/projectcommands.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/testfiles.h"

#include "testsupport/childrun.h"
#include "testsupport/nonregularfiles.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace spritemason;

namespace {

// Writes the lowest byte first; going through uint32 makes -1 come out as FF FF FF FF without
// shifting a negative signed value.
void putLittle32(QByteArray &image, qsizetype offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// A project with pixels, a changed palette entry and three sprites, one of
// them deleted.
SpriteProject busyProject()
{
    SpriteProject p;
    p.SelectColour(0x42);
    // The end block is start plus 32 per extra block row plus extra columns: 33 is one row and one
    // column, so 2x2 blocks, which is 16x16.
    p.CreateSprite(3, 3 + 33); // 0: 16x16, bank 4
    p.setCreationDepth256(true);
    // In 256 colours each 8x8 tile takes two blocks: 239 is 7 rows and 15 columns, so 8 rows of 16
    // blocks, which is 64x64.
    p.CreateSprite(64, 64 + 239); // 1: 64x64 256 colours
    p.setCreationDepth256(false);
    p.CreateSprite(10, 10 + 1); // 2: 16x8
    // Writes 64 pixels of sprite 1 with values 1, 4, 7 and so on, so the tile store is not all
    // zero.
    for (int i = 0; i < 64; ++i)
        p.SetSpritePixel(1, i, 63 - i, i * 3 + 1);
    p.SetSpritePixel(0, 15, 15, 9);
    p.SetSelectedBlue(3);
    p.SelectSprite(2);
    // Sprite 2 stays in the table as an unused record, which the round trip checks.
    p.DeleteSprite();
    return p;
}

// The project's file image as the file tests compare it.
QByteArray encoded(const SpriteProject &project)
{
    return qtBytes(encodeProject(project));
}

} // namespace

TEST(SpriteProjectFile, StartUpImage)
{
    const QByteArray image = encoded(SpriteProject());
    // 26 header bytes, 32768 tile store bytes, 512 palette bytes (256 entries of two) and 128
    // sprite records of 20 bytes: 26 + 32768 + 512 + 2560 = 35866.
    ASSERT_EQ(image.size(), 35866);
    EXPECT_EQ(image.left(22), QByteArray("VELK Sprite Project\r\n\0", 22));
    EXPECT_EQ(image.mid(22, 4), QByteArray("\x1A\x00\x01\x01", 4));
    EXPECT_EQ(image.mid(26, 32768), QByteArray(32768, '\0'));
    // The palette starts at 26 + 32768 = 32794; only the first three start-up entries are pinned
    // here.
    EXPECT_EQ(image.mid(32794, 6), QByteArray("\x00\x00\x10\x00\x00\x02", 6));
    // An unused record is five int32 fields: size 0, shape -1, then tile base, depth flag and bank
    // all 0; the table starts at 32794 + 512 = 33306.
    const QByteArray unused("\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(image.mid(33306 + 20 * i, 20), unused) << i;

    QTemporaryDir dir;
    const QString path = dir.filePath("start.velk");
    // The saved file must match the in-memory encoding byte for byte.
    ASSERT_TRUE(saveProjectFile(SpriteProject(), path.toStdString()));
    EXPECT_EQ(readAll(path), image);
}

TEST(SpriteProjectFile, IntegersAreLittleEndian)
{
    SpriteProject p;
    p.setPaletteEntry(1, 0x1234);
    p.SelectColour(0x50);
    // 99 is 3 rows and 3 columns, so 4x4 blocks (32x32); the selected colour 0x50 gives palette
    // bank 5.
    p.CreateSprite(0x123, 0x123 + 99); // sprite 0: 32x32 at block 291, bank 5
    const QByteArray image = encoded(p);
    // Palette entry 1 sits two bytes into the palette, low byte first.
    EXPECT_EQ(image.mid(32794 + 2, 2), QByteArray("\x34\x12", 2));
    // Sprite 0's record: size 2, shape 0, tile base 0x123 as 23 01 00 00, depth flag 0 and bank 5.
    EXPECT_EQ(image.mid(33306, 20),
              QByteArray("\x02\x00\x00\x00\x00\x00\x00\x00\x23\x01\x00\x00"
                         "\x00\x00\x00\x00\x05\x00\x00\x00",
                         20));
}

TEST(SpriteProjectFile, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("busy.velk");
    const SpriteProject saved = busyProject();
    ASSERT_TRUE(saveProjectFile(saved, path.toStdString()));

    SpriteProject loaded;
    // -2 matches no sprite, so the value seen afterwards shows that the load announced a
    // selection.
    int raised = -2;
    loaded.subscribe(nullptr, [&](int sprite) { raised = sprite; });
    ASSERT_TRUE(loadProjectFile(loaded, path.toStdString()));
    EXPECT_EQ(loaded.tileStore(), saved.tileStore());
    EXPECT_EQ(loaded.palette(), saved.palette());
    EXPECT_EQ(loaded.spriteTable(), saved.spriteTable());
    EXPECT_EQ(loaded.blockMap(), saved.blockMap());
    // The load selects sprite 0 and raises the selection callback with it.
    EXPECT_EQ(loaded.selectedSprite(), 0);
    EXPECT_EQ(raised, 0);
    // The start-up palette is never loaded.
    EXPECT_EQ(loaded.startupPalette(), SpriteProject().palette());
    EXPECT_NE(loaded.palette(), loaded.startupPalette());

    // The deleted sprite comes back unused with its old fields.
    const SpriteEntry deleted = loaded.entry(2);
    // The deleted record keeps its old tile base 10 and bank 4 but has shape -1.
    EXPECT_EQ(deleted, (SpriteEntry{0, -1, 10, 0, 4}));
    // Unused records do not claim blocks in the rebuilt block map.
    EXPECT_EQ(loaded.ownerOfBlock(10), -1);
}

TEST(SpriteProjectFile, BadFilesAreRefusedAndLeaveTheModelUnchanged)
{
    const QByteArray good = encoded(busyProject());
    // Sprite 5 is unused in busyProject, so any fault found there comes only from the patched
    // fields.
    const qsizetype record = ProjectTableOffset + 20 * 5; // sprite 5
    struct Case {
        const char *why;
        QByteArray bytes;
        const char *message; // what the load says, after the file's path
    };
    // Overwrites all five fields of sprite 5's record in field order: size, shape, tile base,
    // depth flag, bank.
    auto withRecord
        = [&](std::int32_t size, std::int32_t shape, std::int32_t tileBase, std::int32_t is256, std::int32_t bank) {
              QByteArray bytes = good;
              putLittle32(bytes, record, size);
              putLittle32(bytes, record + 4, shape);
              putLittle32(bytes, record + 8, tileBase);
              putLittle32(bytes, record + 12, is256);
              putLittle32(bytes, record + 16, bank);
              return bytes;
          };
    QByteArray wrongHeader = good;
    // Changes one byte inside the header text.
    wrongHeader[5] = 's';
    QByteArray noZeroAfterHeader = good;
    // Replaces the zero byte that ends the header line.
    noZeroAfterHeader[21] = ' ';
    const char *const longer = "the file is longer than 35866 bytes, the size of a sprite project";
    const char *const header = "the file does not start with the sprite project header";
    const char *const reach = "sprite 5: its blocks reach past row 31 or column 31";
    // Cases that test one field use tile base 900 (row 28, column 4), where an 8x8 sprite fits, so
    // only the field under test is wrong. Reach cases: 8 block rows from row 25 end at row 32; 4
    // columns from 29 end at 32; 64x64 in 256 colours spans 16 columns, 18 to 33; 8x8 in 256
    // colours spans columns 31 and 32. The huge tile base is refused by the range check first.
    const Case cases[] = {
        {"empty", QByteArray(), "the file is 0 bytes long; a sprite project is 35866 bytes"},
        {"one byte short", good.left(good.size() - 1), "the file is 35865 bytes long; a sprite project is 35866 bytes"},
        {"one byte long", good + 'x', longer},
        {"twice as long", good + good, longer},
        {"header differs", wrongHeader, header},
        {"header line without its zero", noZeroAfterHeader, header},
        {"size 4", withRecord(4, 0, 900, 0, 0), "sprite 5: size 4 is not 0 to 3"},
        {"size -1", withRecord(-1, 1, 0, 0, 0), "sprite 5: size -1 is not 0 to 3"},
        {"shape 3", withRecord(0, 3, 900, 0, 0), "sprite 5: shape 3 is not -1, 0, 1 or 2"},
        {"shape -2", withRecord(0, -2, 900, 0, 0), "sprite 5: shape -2 is not -1, 0, 1 or 2"},
        {"tile base 1024", withRecord(0, 0, 1024, 0, 0), "sprite 5: tile base 1024 is not 0 to 1023"},
        {"tile base -1", withRecord(0, 0, -1, 0, 0), "sprite 5: tile base -1 is not 0 to 1023"},
        {"depth flag 2", withRecord(0, 0, 900, 2, 0), "sprite 5: colour depth flag 2 is not 0 or 1"},
        {"bank 16", withRecord(0, 0, 900, 0, 16), "sprite 5: palette bank 16 is not 0 to 15"},
        {"bank -1", withRecord(0, 0, 900, 0, -1), "sprite 5: palette bank -1 is not 0 to 15"},
        {"64x64 from row 25 reaches row 32", withRecord(3, 0, 25 * 32, 0, 0), reach},
        {"32x8 from column 29 reaches column 32", withRecord(1, 2, 29, 0, 0), reach},
        {"64x64 256 colours from column 18", withRecord(3, 0, 18, 1, 0), reach},
        {"8x8 256 colours at column 31", withRecord(0, 0, 31, 1, 0), reach},
        {"huge tile base", withRecord(0, 0, 0x7FFFFFFF, 0, 0), "sprite 5: tile base 2147483647 is not 0 to 1023"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("bad.velk");
        ASSERT_TRUE(writeAll(path, c.bytes));
        // A fresh model with a sprite and a pixel, so that a partial load would show up in its
        // encoding or block map.
        SpriteProject p;
        p.SelectColour(0x11);
        p.CreateSprite(5, 5);
        p.SetSpritePixel(0, 1, 1, 7);
        const QByteArray before = encoded(p);
        const auto mapBefore = p.blockMap();
        int raised = 0;
        // Both callbacks count into one counter, which must stay at zero.
        p.subscribe([&] { ++raised; }, [&](int) { ++raised; });

        mason::Error why;
        EXPECT_FALSE(loadProjectFile(p, path.toStdString(), &why)) << c.why;
        EXPECT_EQ(why, c.message) << c.why;
        // The bytes alone are refused alike, without a file.
        if (c.bytes.size() <= static_cast<qsizetype>(ProjectFileSize)) {
            mason::Error decoded;
            EXPECT_FALSE(decodeProject(byteView(c.bytes), &decoded)) << c.why;
            EXPECT_EQ(decoded, c.message) << c.why;
        }
        // A refused load must not touch pixels, palette, table, block map, selection or callbacks.
        EXPECT_EQ(encoded(p), before) << c.why;
        EXPECT_EQ(p.blockMap(), mapBefore) << c.why;
        EXPECT_EQ(p.selectedSprite(), 0) << c.why;
        EXPECT_EQ(raised, 0) << c.why;

        // The command shows the load's reason after the path, in one application-modal warning.
        ScriptedDialogs dialogs;
        dialogs.fileAnswers.push_back(path);
        EXPECT_FALSE(loadProjectCommand(p, dialogs));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "Unable to Load from\r\nfile path:" + path + "\r\n" + QString::fromStdString(why))
            << c.why;
        EXPECT_EQ(dialogs.messages[0].title, "File Error");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(dialogs.messages[0].modality, MessageModality::Application);
        EXPECT_EQ(encoded(p), before) << c.why;
    }
}

TEST(SpriteProjectFile, UnusedRecordsKeepAnyOldFields)
{
    // A deleted sprite keeps fields that may no longer fit anywhere; they are
    // loaded as they are and never used.
    QByteArray image = encoded(SpriteProject());
    // Sprite 7 stays unused, with size 9 and tile base 5000, neither of which a used sprite may
    // hold.
    putLittle32(image, ProjectTableOffset + 20 * 7, 9);
    putLittle32(image, ProjectTableOffset + 20 * 7 + 8, 5000);
    SpriteProject p;
    ASSERT_TRUE(decodeProject(byteView(image)));
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.filePath("old.velk"), image));
    ASSERT_TRUE(loadProjectFile(p, dir.filePath("old.velk").toStdString()));
    // Out-of-range fields of unused records load as they are; with no used sprite nothing is
    // selected, and re-encoding gives back the same bytes.
    EXPECT_EQ(p.entry(7), (SpriteEntry{9, -1, 5000, 0, 0}));
    EXPECT_EQ(p.selectedSprite(), -1);
    EXPECT_EQ(encoded(p), image);
}

TEST(SpriteProjectFile, PaletteBit15IsCleared)
{
    QByteArray image = encoded(SpriteProject());
    // Sets the high byte of palette entry 3 to 0x82, so the stored value is 0x8210.
    image[ProjectPaletteOffset + 2 * 3 + 1] = static_cast<char>(0x82);
    SpriteProject p;
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.filePath("p.velk"), image));
    ASSERT_TRUE(loadProjectFile(p, dir.filePath("p.velk").toStdString()));
    // 0x8210 with bit 15 cleared is 0x0210.
    EXPECT_EQ(p.palette()[3], 0x0210);
}

TEST(SpriteProjectFile, SaveAndLoadCommands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cmd.velk");
    ScriptedDialogs dialogs;
    // Answers are taken in order: nullopt cancels the first dialog, and the path answers the
    // second.
    dialogs.fileAnswers = {std::nullopt, path};
    const SpriteProject saved = busyProject();
    saveProjectCommand(saved, dialogs); // cancelled
    EXPECT_FALSE(QFile::exists(path));
    saveProjectCommand(saved, dialogs);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(readAll(path), encoded(saved));
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[1].mode, FileDialogMode::Save);
    const FileRequest &request = dialogs.fileRequests[1].request;
    EXPECT_EQ(request.defaultExtension, "velk");
    EXPECT_EQ(request.startDirectory, QDir::homePath());
    EXPECT_EQ(request.defaultName, "gba-sprite-project.velk");
    EXPECT_TRUE(request.confirmOverwrite);
    // Three filters in this order; only the first is the project's own extension.
    ASSERT_EQ(request.filters.size(), 3u);
    EXPECT_EQ(request.filters[0].description, "Spritemason Sprite Project (*.velk)");
    EXPECT_EQ(request.filters[1].description, "Spritemason project (*.velt)");
    EXPECT_EQ(request.filters[2].description, "All Files (*.*)");

    SpriteProject loaded;
    dialogs.fileAnswers = {std::nullopt, path};
    // A cancelled load returns false and leaves the model at its start-up tile store.
    EXPECT_FALSE(loadProjectCommand(loaded, dialogs)); // cancelled
    EXPECT_EQ(loaded.tileStore(), SpriteProject().tileStore());
    EXPECT_TRUE(loadProjectCommand(loaded, dialogs));
    // Load dialogs do not ask to confirm overwriting.
    EXPECT_FALSE(dialogs.fileRequests.back().request.confirmOverwrite);
    EXPECT_EQ(loaded.spriteTable(), saved.spriteTable());
    EXPECT_TRUE(dialogs.messages.empty());

    // A path that does not exist gives a message starting with the load prefix and path.
    dialogs.fileAnswers = {dir.filePath("missing.velk")};
    EXPECT_FALSE(loadProjectCommand(loaded, dialogs));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Unable to Load from\r\nfile path:" + dir.filePath("missing.velk")
                                                    + "\r\n"))
        << qPrintable(dialogs.messages[0].text);

    // A file of the wrong length says so, as mason does.
    const QString shortFile = dir.filePath("short.velk");
    QFile file(shortFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 355 bytes of filler, so the load fails on length before looking at the header.
    ASSERT_EQ(file.write(QByteArray(355, 'x')), 355);
    file.close();
    dialogs.messages.clear();
    dialogs.fileAnswers = {shortFile};
    EXPECT_FALSE(loadProjectCommand(loaded, dialogs));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Unable to Load from\r\nfile path:" + shortFile
                  + "\r\nthe file is 355 bytes long; a sprite project is 35866 bytes");
}

TEST(SpriteProjectFile, FailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.velk");
    const SpriteProject first = busyProject();
    ASSERT_TRUE(saveProjectFile(first, path.toStdString()));
    const QByteArray before = readAll(path);

    // Let the file layer fail in the middle of the write: the process may
    // not write files longer than 20000 bytes.
    SpriteProject second;
    // A project whose image differs from the first file, so a partial write would be visible.
    second.setPaletteEntry(0, 0x7FFF);
    mason::Error why;
    bool saved = true;
    ScriptedDialogs dialogs;
    dialogs.fileAnswers = {path};
    {
        // 20000 is below 35866, so the write fails part-way through; the limit ends with this
        // block, before the checks.
        testsupport::ScopedFileSizeLimit limit(20000);
        ASSERT_TRUE(limit.active());
        saved = saveProjectFile(second, path.toStdString(), &why);
        // The command fails the same way and reports it through the dialogs.
        saveProjectCommand(second, dialogs);
    }

    EXPECT_FALSE(saved);
    EXPECT_FALSE(why.empty());
    // The earlier file must still be there byte for byte.
    EXPECT_EQ(readAll(path), before);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Save failures show the path only, with no reason appended, unlike load failures.
    EXPECT_EQ(dialogs.messages[0].text, "Unable to Save to\r\nfile path:" + path);
    EXPECT_EQ(dialogs.messages[0].title, "File Error");
    // No temporary or partial file may be left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.velk"});
}

TEST(SpriteProjectFile, SaveIntoAMissingFolderFails)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    const QString path = dir.filePath("no/such/folder/x.velk");
    dialogs.fileAnswers = {path};
    saveProjectCommand(SpriteProject(), dialogs);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Unable to Save to\r\nfile path:" + path);
    // The command creates no folders, so nothing exists at the path.
    EXPECT_FALSE(QFile::exists(path));
}

// A FIFO nobody writes to, a FIFO that is held open and a device are refused
// at once ("NAME is not a regular file"), where reading them would wait for
// ever: each load runs in a child process that is killed after ten seconds.
TEST(SpriteProjectFile, InputsThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A FIFO with no writer: opening it to read would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("f.velk")).constData(), 0600), 0);
    testsupport::FifoCatcher held(dir.filePath("held.velk"));
    ASSERT_TRUE(held.valid());
    for (const QString &path : {dir.filePath("f.velk"), dir.filePath("held.velk"), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // A child run that is killed after the timeout reports finished as false, so a load that
        // blocks fails the test instead of hanging it.
        const testsupport::ChildRun run = testsupport::runInChild(
            [&path] {
                SpriteProject project;
                mason::Error why;
                return loadProjectFile(project, path.toStdString(), &why) ? QByteArray("loaded")
                                                                          : QByteArray::fromStdString(why);
            },
            std::chrono::seconds(10));
        EXPECT_TRUE(run.finished);
        EXPECT_EQ(QString::fromUtf8(run.report), path + QStringLiteral(" is not a regular file"));
    }
}
