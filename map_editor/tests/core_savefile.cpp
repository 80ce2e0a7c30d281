// The save helper and every save path of the map editor: a full disk, special
// outputs (FIFOs, devices, symbolic links) and protected files.

#include "map_editor/tests/mapfixtures.h"

#include "map_editor/core/bitmapexport.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"
#include "common/savefile.h"

#include "testsupport/scopedfilesizelimit.h"
#include "testsupport/specialfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace tilemason;

namespace {

struct SavePath {
    const char *name;
    std::function<bool(const QString &path, QString *error)> save;
};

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
     [](const QString &path, QString *error) {
         return saveMapFile(path, castleMap("tiles.bmp"), "castle.map", error);
     }},
    {"Export to C", [](const QString &path, QString *error) { return saveCExport(path, castleMap(), error); }},
    {"Export to Bitmap",
     [](const QString &path, QString *error) { return saveBitmapExport(path, smallView(), error); }},
    {"bytes", [](const QString &path, QString *error) { return mason::saveBytes(path, QByteArray(300, 'x'), error); }},
    {"picture", [](const QString &path, QString *error) { return mason::saveImage(path, smallView(), "PNG", error); }},
};

} // namespace

TEST(SaveFile, AFullDiskFailsEverySavePathAndKeepsThePreviousFile)
{
    for (const SavePath &savePath : savePaths) {
        QTemporaryDir dir;
        const QString path = dir.filePath("out");
        const QByteArray previous = "previous";
        ASSERT_TRUE(writeAll(path, previous));
        QString error;
        bool saved = true;
        {
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            saved = savePath.save(path, &error);
        }
        EXPECT_FALSE(saved) << savePath.name;
        EXPECT_FALSE(error.isEmpty()) << savePath.name;
        EXPECT_EQ(readAll(path), previous) << savePath.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out"}) << savePath.name;
        // With room on the disk the same save works.
        EXPECT_TRUE(savePath.save(path, &error)) << savePath.name << ": " << qPrintable(error);
    }
}

TEST(SaveFile, AFifoIsWrittenDirectly)
{
    QTemporaryDir dir;
    testsupport::FifoCatcher fifo(dir.filePath("pipe"));
    ASSERT_TRUE(fifo.valid());
    QString error;
    EXPECT_TRUE(saveCExport(dir.filePath("pipe"), castleMap(), &error)) << qPrintable(error);
    EXPECT_EQ(fifo.takeBytes(), formatCExport(castleMap()));
    EXPECT_TRUE(fifo.stillAFifo());
}

TEST(SaveFile, ACharacterDeviceIsWrittenDirectly)
{
    QTemporaryDir dir;
    const QString null = dir.filePath("null");
    const QString full = dir.filePath("full");
    if (!testsupport::makeMemoryDevice(null, 3) || !testsupport::makeMemoryDevice(full, 7))
        GTEST_SKIP() << "making device nodes needs root";
    QString error;
    EXPECT_TRUE(saveCExport(null, castleMap(), &error)) << qPrintable(error);
    EXPECT_TRUE(testsupport::isCharacterDevice(null));
    EXPECT_FALSE(saveCExport(full, castleMap(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(testsupport::isCharacterDevice(full));
}

TEST(SaveFile, ASymbolicLinkKeepsPointingAtItsReplacedTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
    const QString target = dir.filePath("real/castle.c");
    const QString link = dir.filePath("castle.c");
    ASSERT_TRUE(writeAll(target, "old"));
    ASSERT_TRUE(QFile::link("real/castle.c", link));
    QString error;
    ASSERT_TRUE(saveCExport(link, castleMap(), &error)) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), formatCExport(castleMap()));
}

TEST(SaveFile, AReadOnlyFileIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("castle.c");
    ASSERT_TRUE(writeAll(path, "protected"));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString error;
    EXPECT_FALSE(saveCExport(path, castleMap(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), "protected");
}

TEST(SaveFile, ASetOfFilesReplacesNoNameUntilAllAreWritten)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("a.h");
    ASSERT_TRUE(writeAll(first, "old header"));
    QString error;
    QString failed;
    const QString second = dir.filePath("missing/a.c");
    EXPECT_FALSE(mason::saveAllBytes({{first, "new header"}, {second, "new source"}}, &error, &failed));
    EXPECT_EQ(failed, second);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(first), "old header");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.h"});
}
