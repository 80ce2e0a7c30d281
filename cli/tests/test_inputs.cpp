// The converters' inputs as mason finds and reads them (gba/inputs.h), and
// the default output paths of the commands (cli/commandline.h), in-process on
// real files. Where a path was named by Qt's file classes before, Qt's answer
// for the same path is the expected one.
#include "cli/commandline.h"
#include "gba/inputs.h"
#include "map_editor/core/mapfile.h"

#include "testsupport/filecontents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Gives the UTF-8 bytes of a Qt string, so Qt's answers can be compared directly with mason's
// std::string results.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Each path goes to both mason and QFileInfo. They cover a doubled slash, a leading "./", the
// root, dot segments, several dots, a leading dot, no extension and a dotted folder name, so the
// folder and base name must agree with Qt in every one of these shapes.
const char *const paths[] = {
    "castle.map",     "./castle.map", "maps/castle.map", "maps//castle.map", "/castle.map", "/tmp/a/b.c.map",
    "a/./b/../x.y.z", ".hidden",      "noextension",     "maps/.map",        "dir.d/file",  "a///b.map",
};

} // namespace

TEST(CommandPaths, DefaultOutputsAreWhereQtPutThem)
{
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        const QFileInfo info(QString::fromUtf8(path));
        // The expected folder is spelled as QFileInfo::dir() spells it, and the strings are
        // compared exactly, so pathBeside must keep Qt's spelling and not just name the same file.
        EXPECT_EQ(mason::pathBeside(path, "out.c"), s(info.dir().filePath(QStringLiteral("out.c"))));
        // completeBaseName drops only the last extension, so "/tmp/a/b.c.map" must give "b.c", as
        // Qt does.
        EXPECT_EQ(mason::completeBaseName(path), s(info.completeBaseName()));
    }
}

TEST(ConverterInputs, KindsOfMapAreToldByTheirExtension)
{
    // Upper and mixed case count ("A.MAP", "a.TMJ", "a.Json") and a bare ".map" is a map. Only the
    // final extension of the last component decides, so "a.map.png", "dir.tmx/a" and the empty
    // path are neither kind; no case is both.
    const struct {
        const char *path;
        bool map;
        bool tiled;
    } cases[] = {
        {"a.map", true, false},      {"A.MAP", true, false},      {"a.tmx", false, true}, {"a.TMJ", false, true},
        {"a.Json", false, true},     {"a.png", false, false},     {"map", false, false},  {".map", true, false},
        {"a.map.png", false, false}, {"dir.tmx/a", false, false}, {"", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gba::isMapFile(c.path), c.map) << c.path;
        EXPECT_EQ(gba::isTiledMapFile(c.path), c.tiled) << c.path;
    }
}

// A map names its sheet by the path it had where it was made; when nothing
// is there, the sheet of that name beside the map is taken.
TEST(ConverterInputs, AMapsSheetIsWhereItSaysOrBesideTheMap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Relative stored paths are looked up from the working folder.
    struct WorkingFolder {
        // Captured before the working folder is changed below and restored by the destructor, even
        // when an ASSERT returns early, so later tests keep their working folder.
        QString previous = QDir::currentPath();
        ~WorkingFolder() { QDir::setCurrent(previous); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkpath("maps/sub"));
    ASSERT_TRUE(testsupport::writeAll(dir.filePath("present.png"), "x"));
    const QString present = dir.filePath("present.png");
    // The first two cases name a sheet that exists, once by absolute path and once relative to the
    // working folder; the rest name nothing on disk.
    const struct {
        const char *map;
        std::string stored;
    } cases[] = {
        {"maps/castle.map", s(present)},
        {"maps/castle.map", "present.png"}, // relative to the working folder, and there
        {"maps/castle.map", "/nowhere/sheet.png"},
        {"maps/sub/../castle.map", "/nowhere/sheet.png"},
        {"./castle.map", "C:\\art\\sheet.png"},
        {"castle.map", "art/sheet.png"},
        {"maps//castle.map", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " naming " + c.stored);
        const QString stored = QString::fromStdString(c.stored);
        // Qt builds the expected answer: the stored path when it is non-empty and exists,
        // otherwise the stored path's last component in the map's folder, cleaned. For
        // "maps/sub/../castle.map" naming "/nowhere/sheet.png" that is
        // cleanPath("maps/sub/../sheet.png"), which is "maps/sheet.png".
        const QString expected = !stored.isEmpty() && QFileInfo::exists(stored)
            ? stored
            : QDir::cleanPath(QFileInfo(QString::fromUtf8(c.map))
                                  .dir()
                                  .filePath(QString::fromStdString(tilemason::fileNameOfPath(c.stored))));
        EXPECT_EQ(gba::tileSheetOfMap(c.map, c.stored), s(expected));
    }
}

TEST(ConverterInputs, AFileOfAnotherKindIsNamedByItsFirstBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions returning
    // void and this lambda returns the path.
    const auto file = [&](const char *name, const QByteArray &bytes) {
        EXPECT_TRUE(testsupport::writeAll(dir.filePath(name), bytes));
        return s(dir.filePath(name));
    };
    // Saved through QImage so the file starts with a genuine PNG header and not with hand-made
    // bytes.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("real.png"), "PNG"));
    const std::string png = s(dir.filePath("real.png"));
    const std::string velk = file("game.velk", "VELK Sprite Project\r\n and the rest");
    const std::string gif = file("a.gif", "GIF89a....");
    const std::string oldGif = file("b.gif", "GIF87a....");
    const std::string jpeg = file("c.jpg", "\xFF\xD8\xFF\xE0....");
    const std::string bmp = file("d.bmp", "BM......");
    const std::string ras = file("e.ras", "\x59\xA6\x6A\x95....");
    // A complete map in the line layout mason reads: sheet path, two sizes, a row of cells, then
    // the name.
    const std::string map = file("castle.map", "sheet.png\r\n 1 \r\n 1 \r\n0,0,0,0,\r\ncastle\r\n");
    const std::string text = file("notes.txt", "just some words\n");
    const std::string empty = file("empty", "");
    const std::string missing = s(dir.filePath("missing.png"));
    // kind is what mason should say when the first bytes show a kind other than the expected one.
    // A file of the expected kind, plain text, an empty file and a missing file get nothing said.
    const struct {
        std::string path;
        const char *expected;
        const char *kind; // nullptr: nothing said
    } cases[] = {
        {velk, "map", "a sprite project"},
        {velk, "sprite project", nullptr},
        {velk, "picture", "a sprite project"},
        {png, "map", "a PNG picture"},
        {png, "picture", nullptr},
        {png, "sprite project", "a PNG picture"},
        {gif, "map", "a GIF picture"},
        {oldGif, "map", "a GIF picture"},
        {jpeg, "sprite project", "a JPEG picture"},
        {bmp, "map", "a BMP picture"},
        {ras, "picture", nullptr},
        {ras, "map", "a RAS picture"},
        {map, "picture", "a tilemason map"},
        {map, "sprite project", "a tilemason map"},
        {map, "map", nullptr},
        {text, "picture", nullptr},
        {empty, "map", nullptr},
        {missing, "picture", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path + " read as " + c.expected);
        const std::optional<std::string> said = gba::otherFileKind(c.path, c.expected);
        if (!c.kind) {
            // The message after << is evaluated only when the assertion fails, that is when said
            // holds a value, so the dereference is reached only then.
            EXPECT_FALSE(said) << *said;
            continue;
        }
        // Comparing the optional with a string also fails when nothing was said. For example, the
        // .velk file read as a map must give "<path> is a sprite project, not a map".
        EXPECT_EQ(said, c.path + " is " + c.kind + ", not a " + c.expected);
    }
}

// A .pal.bin is judged by its first 513 bytes: one past the largest palette,
// whatever the file's size.
TEST(ConverterInputs, AFixedPaletteIsReadFromItsFirstBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        int bytes;
        int entries; // 0: refused
    } cases[] = {
        {"one.pal.bin", 2, 1},     {"full.PAL.BIN", 512, 256}, {"odd.bin", 3, 0},
        {"large.pal.bin", 600, 0}, {"huge.bin", 1 << 20, 0},   {"empty.bin", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes(c.bytes, '\0');
        for (int i = 0; i < c.bytes; ++i)
            bytes[i] = static_cast<char>(i * 7);
        ASSERT_TRUE(testsupport::writeAll(dir.filePath(c.name), bytes));
        std::string error;
        const auto palette = gba::loadFixedPalette(s(dir.filePath(c.name)), &error);
        if (c.entries) {
            ASSERT_TRUE(palette) << error;
            EXPECT_EQ(palette->size(), static_cast<std::size_t>(c.entries));
            // Entries are read low byte first: bytes 0x00 then 0x07 make entry 0x0700.
            EXPECT_EQ((*palette)[0], 0x0700);
        } else {
            EXPECT_FALSE(palette);
            // The size quoted is what was read, capped at 513: the 600-byte file and the 1 MiB
            // file both report 513, the 3-byte file reports 3 and the empty file reports 0.
            EXPECT_EQ(error,
                      "a palette file holds 1 to 256 16-bit entries, not " + std::to_string(std::min(c.bytes, 513))
                          + " bytes");
        }
    }
    std::string error;
    // A missing file gives the system's error text alone, with no path added to it.
    EXPECT_FALSE(gba::loadFixedPalette(s(dir.filePath("missing.pal.bin")), &error));
    EXPECT_EQ(error, "No such file or directory");
}
