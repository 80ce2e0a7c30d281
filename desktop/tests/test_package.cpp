// The Debian package: built with CPack from this build tree, unpacked with
// dpkg-deb into a temporary root, and its programs run from there.
#include "desktop/tests/installrun.h"
#include "testsupport/filecontents.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Makes the package of this build tree in `folder` with CPack; its path, or
// an empty string after a failure (reported).
QString makePackage(const QString &folder)
{
    const ProgramRun cpack
        = runProgram(MASON_CPACK, {"--config", MASON_BINARY_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", folder});
    EXPECT_EQ(cpack.status, 0) << cpack.out.constData() << cpack.err.constData();
    const QStringList debs = QDir(folder).entryList({"*.deb"}, QDir::Files);
    EXPECT_EQ(debs.size(), 1) << qPrintable(debs.join(' '));
    return cpack.status == 0 && debs.size() == 1 ? QDir(folder).filePath(debs.first()) : QString();
}

} // namespace

TEST(DebianPackage, UnpacksAndRunsFromItsOwnRoot)
{
    if (QString(DPKG_DEB).isEmpty())
        GTEST_SKIP() << "dpkg-deb is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deb = makePackage(dir.path());
    ASSERT_FALSE(deb.isEmpty());

    // The runtime dependencies were computed from the programs' libraries.
    const ProgramRun depends = runProgram(DPKG_DEB, {"--field", deb, "Depends"});
    EXPECT_EQ(depends.status, 0);
    EXPECT_TRUE(depends.out.contains("libc6")) << depends.out.constData();
    EXPECT_TRUE(depends.out.contains("libqt6core6")) << depends.out.constData();
    // The sprite editor's banner face.
    EXPECT_TRUE(depends.out.contains("fonts-comic-neue")) << depends.out.constData();

    const QString root = dir.filePath("root");
    const ProgramRun unpack = runProgram(DPKG_DEB, {"-x", deb, root});
    ASSERT_EQ(unpack.status, 0) << unpack.err.constData();
    const QString bin = root + "/usr/bin/";
    const QString plugins = QStringLiteral("usr/" MASON_INSTALL_PLUGINDIR "/");
    for (const QString &file :
         {QString("usr/bin/filterhost"), QString("usr/bin/mason"), QString("usr/bin/pnmfilter"),
          plugins + "libqxhost.so", plugins + "librasread.so", plugins + "libraswrite.so", plugins + "libpcdread.so",
          plugins + "libxpmwrite.so", plugins + "libfilterhost_qtimage.so",
          QString("usr/share/applications/tilemason.desktop"), QString("usr/share/applications/spritemason.desktop"),
          QString("usr/share/icons/hicolor/scalable/apps/spritemason.svg"),
          QString("usr/share/icons/hicolor/48x48/apps/tilemason.png"), QString("usr/share/mime/packages/mason.xml"),
          QString("usr/" MASON_INSTALL_DOCDIR "/copyright"), QString("usr/" MASON_INSTALL_DOCDIR "/changelog.gz"),
          QString("usr/" MASON_COMPLETIONSDIR "/filterhost")})
        EXPECT_TRUE(QFile::exists(root + "/" + file)) << qPrintable(file);
    // The README, with the reference pages and the pictures it links to beside it.
    for (const char *doc : {"README.md", "docs/mason.md", "docs/gba.md", "docs/tilemason.md", "docs/hello-gba.png"})
        EXPECT_TRUE(QFile::exists(root + "/usr/" MASON_INSTALL_DOCDIR "/" + doc)) << doc;
    if (MASON_MANPAGES_BUILT) {
        for (const char *page : {"mason", "mason-map-to-c", "mason-sprite-import", "filterhost", "pnmfilter"}) {
            const QString file = QStringLiteral("%1/usr/" MASON_INSTALL_MANDIR "/man1/%2.1.gz").arg(root, page);
            EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
        }
        EXPECT_TRUE(QFile::exists(root + "/usr/" MASON_COMPLETIONSDIR "/mason"));
    }
    // The private libraries have their own folder: nothing of the package
    // lies in the system's library folders themselves.
    for (const QString &folder : {QStringLiteral("usr/lib"), QStringLiteral("usr/" MASON_INSTALL_PLUGINDIR "/..")}) {
        const QStringList files = QDir(root + "/" + folder).entryList(QDir::Files);
        EXPECT_TRUE(files.isEmpty()) << qPrintable(folder) << ": " << qPrintable(files.join(' '));
    }
    // The copyright file is machine-readable.
    const QByteArray copyright = testsupport::readAll(root + "/usr/" MASON_INSTALL_DOCDIR "/copyright");
    EXPECT_TRUE(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_TRUE(copyright.contains("\nFiles: *\nCopyright: ")) << copyright.constData();
    EXPECT_TRUE(copyright.contains("\nLicense: Expat\n\nLicense: Expat\n Permission is hereby granted"))
        << copyright.constData();
    // No ldconfig for private libraries: no maintainer script or trigger
    // names it (the package needs no maintainer scripts at all).
    const QString control = dir.filePath("control");
    const ProgramRun controlFiles = runProgram(DPKG_DEB, {"--control", deb, control});
    ASSERT_EQ(controlFiles.status, 0) << controlFiles.err.constData();
    EXPECT_EQ(QDir(control).entryList(QDir::Files), (QStringList{"control", "md5sums"}));
    for (const QString &file : QDir(control).entryList(QDir::Files))
        EXPECT_FALSE(testsupport::readAll(control + "/" + file).contains("ldconfig")) << qPrintable(file);
    // The editors' programs are packaged where the tree builds them (not in
    // the sanitizer build, which leaves the windows out).
    if (MASON_EDITORS_BUILT) {
        EXPECT_TRUE(QFile::exists(root + "/usr/bin/tilemason"));
        // The page the sprite editor's about box opens.
        EXPECT_TRUE(QFile::exists(root + "/usr/share/doc/mason/README.md"));
    }

    // filterhost takes the packaged plug-ins from the private folder, relative to itself.
    const ProgramRun info = runProgram(bin + "filterhost", {"info", "rasread"});
    EXPECT_EQ(info.status, 0) << info.err.constData();
    EXPECT_TRUE(
        info.out.startsWith("library: " + QFile::encodeName(bin) + MASON_PLUGINDIR_FROM_BINDIR "/librasread.so\n"))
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

// The copyright file states the licence of LICENSE, the MIT licence, under the name the copyright format gives it
// (Expat): LICENSE's copyright notice is the Copyright field of the one Files paragraph, and LICENSE's text, line by
// line, is the standalone License paragraph, each line indented by one space and an empty line written " .". The
// package installs the file the build tree holds.
TEST(DebianPackage, CopyrightFileCarriesTheLicenceOfLicense)
{
    const QByteArray license = testsupport::readAll(MASON_SOURCE_DIR "/LICENSE");
    const QByteArray copyright = testsupport::readAll(MASON_BINARY_DIR "/packaging/copyright");
    const QByteArray title = "MIT License\n\nCopyright (c) ";
    ASSERT_TRUE(license.startsWith(title)) << license.left(80).constData();
    const qsizetype noticeEnd = license.indexOf("\n\n", title.size());
    ASSERT_GT(noticeEnd, title.size());
    const QByteArray holder = license.mid(title.size(), noticeEnd - title.size());
    const QList<QByteArray> lines = license.mid(noticeEnd + 2).trimmed().split('\n');
    ASSERT_GT(lines.size(), 10) << "the MIT licence's text has more lines";
    QByteArray paragraph = "License: Expat\n";
    for (const QByteArray &line : lines) {
        paragraph += line.isEmpty() ? QByteArray(" .") : QByteArray(" ").append(line);
        paragraph += '\n';
    }
    QByteArray files = "\n\nFiles: *\nCopyright: ";
    files.append(holder).append("\nLicense: Expat\n\n");
    EXPECT_TRUE(copyright.contains(files.append(paragraph))) << copyright.constData();
    EXPECT_TRUE(copyright.endsWith(QByteArray("\n\n").append(paragraph))) << copyright.constData();
}

// lintian, Debian's package checker, finds no error in the package (its
// warnings and notes are shown).
TEST(DebianPackage, LintianFindsNoError)
{
    if (QString(DPKG_DEB).isEmpty() || QString(LINTIAN).isEmpty())
        GTEST_SKIP() << "dpkg-deb or lintian is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deb = makePackage(dir.path());
    ASSERT_FALSE(deb.isEmpty());
    const ProgramRun lintian = runProgram(LINTIAN, {"--no-tag-display-limit", deb});
    std::fputs(lintian.out.constData(), stdout);
    for (const QByteArray &line : lintian.out.split('\n'))
        EXPECT_FALSE(line.startsWith("E: ")) << line.constData();
    EXPECT_TRUE(lintian.status == 0 || !lintian.out.contains("E: ")) << lintian.err.constData();
}
