// Every file a mason command writes goes through the one save helper: the
// same table of writers meets a read-only target and a full disk, and each
// must leave the previous file as it was.
#include "map_editor/core/mapfile.h"

#include "cli/tests/masonrun.h"
#include "testsupport/scopedfilesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// One command and one file it writes.
struct Writer {
    const char *name;
    QStringList args;
    const char *output;     // the file it writes, in the working directory
    bool writesWithMessage; // "mason: cannot write OUT: REASON" is the whole message
};

const Writer writers[] = {
    {"map-to-c -o", {"map-to-c", "castle.map", "-o", "out.c"}, "out.c", true},
    {"sprite-new", {"sprite-new", "out.velk"}, "out.velk", true},
    {"sprite-to-c header", {"sprite-to-c", "sample.velk", "--name", "out"}, "out.h", false},
    {"sprite-to-c source", {"sprite-to-c", "sample.velk", "--name", "out"}, "out.c", false},
    {"sprite-import in place",
     {"sprite-import", "sample.velk", "gradient.png", "--area", "300:300"},
     "sample.velk",
     true},
    {"sprite-import -o",
     {"sprite-import", "sample.velk", "gradient.png", "--area", "300:300", "-o", "out.velk"},
     "out.velk",
     true},
    {"sprite-import --preview",
     {"sprite-import", "sample.velk", "gradient.png", "--area", "300:300", "--preview", "out.png"},
     "out.png",
     true},
};

class MasonOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = readAll(QStringLiteral(MASON_FIXTURES "/sprite_import/start.velk"));
        ASSERT_EQ(project.size(), 35866);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(MASON_FIXTURES "/sprite_import/gradient.png"), dir.filePath("gradient.png")));
        QImage sheet(16, 8, QImage::Format_RGB32);
        sheet.fill(Qt::gray);
        ASSERT_TRUE(sheet.save(dir.filePath("tiles.bmp"), "BMP"));
        tilemason::MapDocument map;
        map.name = "castle";
        map.tileSheetPath = dir.filePath("tiles.bmp").toStdString();
        map.grid.resize(2, 2);
        mason::Error error;
        ASSERT_TRUE(tilemason::saveMapFile(dir.filePath("castle.map").toStdString(), map, &error)) << error;
    }

    // Puts the writer's inputs in place and its output with the given bytes
    // (the project itself keeps being a project); returns the output's bytes.
    QByteArray prepare(const Writer &writer)
    {
        EXPECT_TRUE(writeAll(dir.filePath("sample.velk"), project));
        const QString output = dir.filePath(writer.output);
        const QByteArray previous = QByteArrayView(writer.output) == "sample.velk" ? project : "previous";
        EXPECT_TRUE(writeAll(output, previous));
        return previous;
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    QByteArray project;
};

} // namespace

TEST_F(MasonOutputs, AReadOnlyFileIsRefusedByEveryWriter)
{
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        const QByteArray previous = prepare(writer);
        const QString output = dir.filePath(writer.output);
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
        // The owner, group and other bits; Qt adds the bits of the user running the test.
        const QFileDevice::Permissions modeBits = QFileDevice::Permissions::fromInt(0x7077);
        ASSERT_TRUE(QFile::setPermissions(output, readOnly));
        const QStringList before = files();
        const MasonRun run = runMason(writer.args, dir.path());
        EXPECT_EQ(run.status, 1) << run.err.constData();
        const QByteArray reason = QByteArray(writer.output) + ": the file is read-only";
        if (writer.writesWithMessage) {
            EXPECT_EQ(run.err, "mason: cannot write " + reason + "\n");
        } else {
            // sprite-to-c names both of its files, then the reason.
            EXPECT_TRUE(run.err.contains(writer.output)) << run.err.constData();
            EXPECT_TRUE(run.err.contains(": the file is read-only\n")) << run.err.constData();
        }
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(readAll(output) == previous);
        EXPECT_TRUE(readAll(dir.filePath("sample.velk")) == project);
        EXPECT_EQ(QFile::permissions(output) & modeBits, readOnly);
        EXPECT_EQ(files(), before);
        ASSERT_TRUE(QFile::setPermissions(output, readOnly | QFileDevice::WriteOwner));
        ASSERT_TRUE(QFile::remove(output));
    }
}

TEST_F(MasonOutputs, AFullDiskFailsEveryWriterAndKeepsThePreviousFile)
{
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        const QByteArray previous = prepare(writer);
        const QStringList before = files();
        MasonRun run;
        {
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            run = runMason(writer.args, dir.path());
        }
        EXPECT_EQ(run.status, 1) << run.err.constData();
        EXPECT_TRUE(run.err.contains("cannot")) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
        EXPECT_TRUE(readAll(dir.filePath(writer.output)) == previous);
        EXPECT_TRUE(readAll(dir.filePath("sample.velk")) == project);
        EXPECT_EQ(files(), before);
        ASSERT_TRUE(QFile::remove(dir.filePath(writer.output)));
    }
}
