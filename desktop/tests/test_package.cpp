// The Debian package: built with CPack from this build tree, unpacked with
// dpkg-deb into a temporary root, and its programs run from there.
#include "installrun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

TEST(DebianPackage, UnpacksAndRunsFromItsOwnRoot)
{
    if (QString(DPKG_DEB).isEmpty())
        GTEST_SKIP() << "dpkg-deb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun cpack
        = runProgram(MASON_CPACK, {"--config", MASON_BINARY_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", dir.path()});
    ASSERT_EQ(cpack.status, 0) << cpack.out.constData() << cpack.err.constData();
    const QStringList debs = QDir(dir.path()).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << qPrintable(debs.join(' '));
    const QString deb = dir.filePath(debs.first());

    // The runtime dependencies were computed from the programs' libraries.
    const ProgramRun depends = runProgram(DPKG_DEB, {"--field", deb, "Depends"});
    EXPECT_EQ(depends.status, 0);
    EXPECT_TRUE(depends.out.contains("libc6")) << depends.out.constData();
    EXPECT_TRUE(depends.out.contains("libqt6core6")) << depends.out.constData();

    const QString root = dir.filePath("root");
    const ProgramRun unpack = runProgram(DPKG_DEB, {"-x", deb, root});
    ASSERT_EQ(unpack.status, 0) << unpack.err.constData();
    const QString bin = root + "/usr/bin/";
    for (const char *file :
         {"usr/bin/filterhost", "usr/bin/mason", "usr/lib/libqxhost.so", "usr/lib/librasread.so",
          "usr/lib/libraswrite.so", "usr/lib/libpcdread.so", "usr/lib/libxpmwrite.so",
          "usr/lib/libfilterhost_qtimage.so", "usr/share/applications/tilemason.desktop",
          "usr/share/applications/spritemason.desktop", "usr/share/icons/hicolor/scalable/apps/spritemason.svg",
          "usr/share/icons/hicolor/48x48/apps/tilemason.png", "usr/share/mime/packages/mason.xml"})
        EXPECT_TRUE(QFile::exists(root + "/" + file)) << file;
    // The editors' programs are packaged where the tree builds them (not in
    // the sanitizer build, which leaves the windows out).
    if (MASON_EDITORS_BUILT) {
        EXPECT_TRUE(QFile::exists(root + "/usr/bin/tilemason"));
    }

    // filterhost takes the packaged plug-ins from ../lib beside itself.
    const ProgramRun info = runProgram(bin + "filterhost", {"info", "rasread"});
    EXPECT_EQ(info.status, 0) << info.err.constData();
    EXPECT_TRUE(info.out.startsWith("library: " + QFile::encodeName(bin) + "../lib/librasread.so\n"))
        << info.out.constData();

    QImage picture(7, 5, QImage::Format_RGB888);
    picture.fill(QColor(10, 120, 230));
    ASSERT_TRUE(picture.save(dir.filePath("in.png")));
    const ProgramRun toRas
        = runProgram(bin + "filterhost", {"--no-progress", "convert", "in.png", "out.ras"}, dir.path());
    ASSERT_EQ(toRas.status, 0) << toRas.err.constData();
    const ProgramRun back
        = runProgram(bin + "filterhost", {"--no-progress", "convert", "out.ras", "back.png"}, dir.path());
    ASSERT_EQ(back.status, 0) << back.err.constData();
    EXPECT_EQ(QImage(dir.filePath("back.png")).convertToFormat(QImage::Format_RGB888), picture);

    const ProgramRun sprites = runProgram(bin + "mason", {"sprite-new", "game.velk"}, dir.path());
    ASSERT_EQ(sprites.status, 0) << sprites.err.constData();
    QFile project(dir.filePath("game.velk"));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    EXPECT_EQ(project.size(), 35866);
    EXPECT_TRUE(project.read(19) == "VELK Sprite Project");
    const ProgramRun listing = runProgram(bin + "mason", {"sprite-info", "game.velk"}, dir.path());
    EXPECT_EQ(listing.out, "no sprites defined\n");
}
