// What `cmake --install` puts on the desktop: the editors' entries, their
// icons in the hicolor theme and the MIME package, checked with the tools the
// desktop itself uses (desktop-file-validate, xmllint, update-mime-database).
#include "desktop/tests/installrun.h"
#include "testsupport/filecontents.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The editors' names, each used as the stem of its desktop entry and its icon files.
const char *const Programs[] = {"tilemason", "spritemason"};

class InstalledDesktopFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Allocated on the heap so that one install serves every test of the suite; deleting it
        // removes the directory and the installed tree.
        prefix = new QTemporaryDir;
        ASSERT_TRUE(prefix->isValid());
        // Installs only the desktop component of the build tree, into the temporary prefix.
        const ProgramRun install = runProgram(
            MASON_CMAKE, {"--install", MASON_BINARY_DIR, "--prefix", prefix->path(), "--component", "desktop"});
        ASSERT_EQ(install.status, 0) << install.err.constData();
    }
    static void TearDownTestSuite()
    {
        delete prefix;
        prefix = nullptr;
    }
    static QString share(const QString &path) { return prefix->filePath("share/" + path); }
    // Queries the installed MIME package with xmllint. Trimming drops the trailing newline, so
    // results compare with plain strings.
    static QByteArray xpath(const QString &expression)
    {
        const ProgramRun run = runProgram(XMLLINT, {"--xpath", expression, share("mime/packages/mason.xml")});
        EXPECT_EQ(run.status, 0) << qPrintable(expression) << run.err.constData();
        return run.out.trimmed();
    }

    static QTemporaryDir *prefix;
};
QTemporaryDir *InstalledDesktopFiles::prefix = nullptr;

} // namespace

TEST_F(InstalledDesktopFiles, EntriesPassDesktopFileValidate)
{
    // An empty configured path means the tool was not found.
    if (QString(DESKTOP_FILE_VALIDATE).isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (tools/setup installs desktop-file-utils)";
    for (const char *program : Programs) {
        const QString entry = share(QStringLiteral("applications/%1.desktop").arg(program));
        const ProgramRun run = runProgram(DESKTOP_FILE_VALIDATE, {entry});
        EXPECT_EQ(run.status, 0) << run.out.constData() << run.err.constData();
        // The three categories asked for give two main categories, which the
        // validator mentions as a hint; anything stronger is a fault.
        for (const QByteArray &line : (run.out + run.err).split('\n'))
            EXPECT_TRUE(line.isEmpty() || line.contains(": hint: ")) << line.constData();

        const QByteArray text = testsupport::readAll(entry);
        // %f passes one file to the program, as the Desktop Entry specification defines it.
        EXPECT_TRUE(text.contains("\nExec=" + QByteArray(program) + " %f\n")) << text.constData();
        EXPECT_TRUE(text.contains("\nIcon=" + QByteArray(program) + "\n"));
        EXPECT_TRUE(text.contains("\nCategories=Graphics;2DGraphics;Development;\n"));
        EXPECT_TRUE(text.contains("\nGenericName="));
    }
    EXPECT_TRUE(
        testsupport::readAll(share("applications/tilemason.desktop")).contains("\nMimeType=text/x-tilemason-map;\n"));
    EXPECT_TRUE(testsupport::readAll(share("applications/spritemason.desktop"))
                    .contains("\nMimeType=application/x-spritemason-project;\n"));
}

TEST_F(InstalledDesktopFiles, IconsAreInTheHicolorThemeAtEverySize)
{
    for (const char *program : Programs) {
        const QString svg = share(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(program));
        ASSERT_TRUE(QFile::exists(svg)) << qPrintable(svg);
        if (!QString(XMLLINT).isEmpty()) {
            const ProgramRun run = runProgram(XMLLINT, {"--noout", svg});
            EXPECT_EQ(run.status, 0) << run.err.constData();
        }
        // The sizes come as a comma-separated list; a size of 48 looks for
        // icons/hicolor/48x48/apps/<program>.png.
        for (const QString &size : QString(MASON_ICON_SIZES).split(',')) {
            const QString png = share(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size, program));
            const QImage image(png);
            ASSERT_FALSE(image.isNull()) << qPrintable(png);
            EXPECT_EQ(image.size(), QSize(size.toInt(), size.toInt())) << qPrintable(png);
            // Drawn, not blank: the corners are transparent, the middle is not.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << qPrintable(png);
            // Full alpha: the centre pixel is opaque, not just faintly drawn.
            EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << qPrintable(png);
        }
    }
}

TEST_F(InstalledDesktopFiles, TheMimePackageIsWellFormedAndSaysWhatItShould)
{
    if (QString(XMLLINT).isEmpty())
        GTEST_SKIP() << "xmllint is not installed (tools/setup installs libxml2-utils)";
    const ProgramRun lint = runProgram(XMLLINT, {"--noout", share("mime/packages/mason.xml")});
    EXPECT_EQ(lint.status, 0) << lint.err.constData();
    // Warnings go to stderr even when the status is 0, so stderr must also be empty.
    EXPECT_TRUE(lint.err.isEmpty()) << lint.err.constData();

    // local-name() matches regardless of namespace; the package's elements are in a default
    // namespace, which unprefixed names in an XPath expression would not match.
    const QString sprite = "//*[local-name()='mime-type'][@type='application/x-spritemason-project']";
    const QString map = "//*[local-name()='mime-type'][@type='text/x-tilemason-map']";
    EXPECT_EQ(xpath("namespace-uri(/*)"), "http://www.freedesktop.org/standards/shared-mime-info");
    EXPECT_EQ(xpath("string(" + sprite + "/*[local-name()='glob']/@pattern)"), "*.velk");
    EXPECT_EQ(xpath("string(" + sprite + "//*[local-name()='match']/@value)"), "VELK Sprite Project");
    EXPECT_EQ(xpath("string(" + sprite + "//*[local-name()='match']/@offset)"), "0");
    EXPECT_EQ(xpath("string(" + sprite + "//*[local-name()='match']/@type)"), "string");
    EXPECT_EQ(xpath("string(" + map + "/*[local-name()='glob']/@pattern)"), "*.map");
    // number() of the weight attribute, compared as an integer.
    EXPECT_LT(xpath("number(" + map + "/*[local-name()='glob']/@weight)").toInt(), 50); // below the default
    EXPECT_EQ(xpath("string(" + map + "/*[local-name()='sub-class-of']/@type)"), "text/plain");
}

// The package compiles into a MIME database: the globs with their weights,
// the sub-class and the magic are all taken.
TEST_F(InstalledDesktopFiles, SharedMimeInfoAcceptsThePackage)
{
    if (QString(UPDATE_MIME_DATABASE).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed (shared-mime-info)";
    // Compiles share/mime/packages into the globs2, subclasses and magic files under share/mime.
    const ProgramRun update = runProgram(UPDATE_MIME_DATABASE, {share("mime")});
    // It only notes that the temporary directory is not in XDG_DATA_DIRS.
    ASSERT_EQ(update.status, 0) << update.err.constData();
    const QByteArray globs = testsupport::readAll(share("mime/globs2"));
    // globs2 lines are weight:type:pattern, so .velk is at weight 50 and .map at 10.
    EXPECT_TRUE(globs.contains("\n50:application/x-spritemason-project:*.velk\n")) << globs.constData();
    EXPECT_TRUE(globs.contains("\n10:text/x-tilemason-map:*.map\n")) << globs.constData();
    EXPECT_TRUE(testsupport::readAll(share("mime/subclasses")).contains("text/x-tilemason-map text/plain\n"));
    const QByteArray magic = testsupport::readAll(share("mime/magic"));
    // A rule is ">offset=", the value's length in two bytes, then the value.
    static const char rule[] = "[60:application/x-spritemason-project]\n>0=\0\x13VELK Sprite Project";
    // sizeof rule - 1 drops only the terminating NUL, and the length constructor keeps the
    // embedded NUL that a C-string constructor would stop at.
    EXPECT_TRUE(magic.contains(QByteArray(rule, sizeof rule - 1))) << magic.toHex().constData();
}
