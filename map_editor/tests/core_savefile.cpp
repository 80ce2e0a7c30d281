// The save helper and every save path of the map editor: a full disk, special
// outputs (FIFOs, devices, symbolic links) and protected files.

#include "map_editor/tests/mapfixtures.h"

#include "common/qtpicture.h"
#include "common/savefile.h"
#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"

#include "testsupport/nonregularfiles.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

using namespace tilemason;

namespace {

// A named way to save to a path. It returns whether the save worked and fills the error otherwise.
struct SavePath {
    const char *name;
    std::function<bool(const std::string &path, mason::Error *error)> save;
};

// A 24 x 16 green image for the two save paths that write a picture.
QImage smallView()
{
    QImage view(24, 16, QImage::Format_RGB32);
    view.fill(Qt::darkGreen);
    return view;
}

// Every way the map core writes a file, each with a few hundred bytes: less
// than a write buffer holds, so a failure shows only when the bytes are flushed.
const SavePath savePaths[] = {
    {"map file",
     [](const std::string &path, mason::Error *error) { return saveMapFile(path, castleMap("tiles.bmp"), error); }},
    {"Export to C", [](const std::string &path, mason::Error *error) { return saveCExport(path, castleMap(), error); }},
    {"Export to Bitmap",
     [](const std::string &path, mason::Error *error) {
         return saveBitmapExport(QString::fromStdString(path), smallView(), error);
     }},
    {"bytes",
     [](const std::string &path, mason::Error *error) {
         // 300 bytes, more than the 16-byte file size limit the full-disk test sets.
         const mason::Bytes bytes(300, 'x');
         return mason::saveBytes(path, bytes, error);
     }},
    {"picture",
     [](const std::string &path, mason::Error *error) { return mason::saveImage(path, smallView(), "PNG", error); }},
};

} // namespace

// For each save path, an existing file holds "previous". The save runs under a 16-byte file size
// limit and must fail with an error. The old bytes must stay and no other file, hidden ones
// included, may remain in the folder. The retry after the block shows the limit was the only
// cause.
TEST(SaveFile, AFullDiskFailsEverySavePathAndKeepsThePreviousFile)
{
    for (const SavePath &savePath : savePaths) {
        QTemporaryDir dir;
        const QString path = dir.filePath("out");
        const QByteArray previous = "previous";
        ASSERT_TRUE(writeAll(path, previous));
        mason::Error error;
        bool saved = true;
        {
            // The limit lasts only for this block, so the retry below runs without it.
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            saved = savePath.save(path.toStdString(), &error);
        }
        EXPECT_FALSE(saved) << savePath.name;
        EXPECT_FALSE(error.empty()) << savePath.name;
        EXPECT_EQ(readAll(path), previous) << savePath.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out"}) << savePath.name;
        // With room on the disk the same save works.
        EXPECT_TRUE(savePath.save(path.toStdString(), &error)) << savePath.name << ": " << error;
    }
}

// A FIFO must receive the exact C export bytes and still be a FIFO afterwards, not replaced by a
// regular file.
TEST(SaveFile, AFifoIsWrittenDirectly)
{
    QTemporaryDir dir;
    testsupport::FifoCatcher fifo(dir.filePath("pipe"));
    ASSERT_TRUE(fifo.valid());
    mason::Error error;
    EXPECT_TRUE(saveCExport(dir.filePath("pipe").toStdString(), castleMap(), &error)) << error;
    EXPECT_EQ(fifo.takeBytes(), asQBytes(formatCExport(castleMap())));
    EXPECT_TRUE(fifo.stillAFifo());
}

// Device nodes need root, so the test is skipped when they cannot be made. Writing to "null"
// succeeds and writing to "full" fails with an error, and both paths stay character devices.
TEST(SaveFile, ACharacterDeviceIsWrittenDirectly)
{
    QTemporaryDir dir;
    const QString null = dir.filePath("null");
    const QString full = dir.filePath("full");
    if (!testsupport::makeMemoryDevice(null, 3) || !testsupport::makeMemoryDevice(full, 7))
        GTEST_SKIP() << "making device nodes needs root";
    mason::Error error;
    EXPECT_TRUE(saveCExport(null.toStdString(), castleMap(), &error)) << error;
    EXPECT_TRUE(testsupport::isCharacterDevice(null));
    EXPECT_FALSE(saveCExport(full.toStdString(), castleMap(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(testsupport::isCharacterDevice(full));
}

// The link is relative ("real/castle.c"). The save through it writes the new bytes into the target
// and leaves the link a symbolic link.
TEST(SaveFile, ASymbolicLinkKeepsPointingAtItsReplacedTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/castle.c");
    const QString link = dir.filePath("castle.c");
    ASSERT_TRUE(writeAll(target, "old"));
    ASSERT_TRUE(QFile::link("real/castle.c", link));
    mason::Error error;
    ASSERT_TRUE(saveCExport(link.toStdString(), castleMap(), &error)) << error;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), asQBytes(formatCExport(castleMap())));
}

// Read permission only for owner, group and others. The save fails with an error and the file
// keeps "protected".
TEST(SaveFile, AReadOnlyFileIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("castle.c");
    ASSERT_TRUE(writeAll(path, "protected"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    mason::Error error;
    EXPECT_FALSE(saveCExport(path.toStdString(), castleMap(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(path), "protected");
}

// The second path's folder does not exist, so `saveAllBytes` fails and names that path. The first
// file still holds "old header", and no extra file is left beside it.
TEST(SaveFile, ASetOfFilesReplacesNoNameUntilAllAreWritten)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("a.h");
    ASSERT_TRUE(writeAll(first, "old header"));
    mason::Error error;
    std::string failed;
    const QString second = dir.filePath("missing/a.c");
    EXPECT_FALSE(mason::saveAllBytes({{first.toStdString(), testsupport::bytesOf("new header")},
                                      {second.toStdString(), testsupport::bytesOf("new source")}},
                                     &error, &failed));
    EXPECT_EQ(failed, second.toStdString());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(first), "old header");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.h"});
}
