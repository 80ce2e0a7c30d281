// tilemason's command line: --help, --version, usage errors, and a map file
// named there loaded as File > Load loads it.
#include "editor_fixture.h"
#include "mapfixtures.h"

#include "core/mapfile.h"
#include "ui/commandline.h"
#include "ui/start.h"

#include <QAction>
#include <QCoreApplication>
#include <QProcess>

using namespace tilemason;
using namespace tilemason::testing;
using Action = CommandLineRequest::Action;

namespace {

QString firstLine(const QString &text)
{
    return text.left(text.indexOf(u'\n'));
}

// The first line the program itself wrote (Qt may warn before it).
QString ownLine(const QString &text)
{
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("tilemason")))
            return line;
    return QString();
}

// What a loaded map leaves in both windows.
struct Shown {
    QString title;
    QString mapName;
    QString tileFile;
    int maxX, maxY, selectedTile;
    std::vector<int> tiles;
    QImage view;
    bool operator==(const Shown &) const = default;
};

Shown shown(Start &start)
{
    QCoreApplication::processEvents();
    start.settle();
    const MapDefines &d = start.state();
    return {start.windowTitle(),      d.MapName,        d.TileFile, d.MaxX(), d.MaxY(), d.SelectedTile,
            tilesColumnMajor(d.grid), start.viewImage()};
}

} // namespace

TEST(TilemasonCommandLine, ParsesHelpVersionAndOneMapFile)
{
    const struct {
        QStringList arguments;
        Action action;
        QString mapFile;
        QString textStart;
    } cases[] = {
        {{"tilemason"}, Action::Run, "", ""},
        {{"tilemason", "levels/castle.map"}, Action::Run, "levels/castle.map", ""},
        {{"tilemason", "--help"}, Action::Help, "", "usage: tilemason [options] [LEVEL.map]\n"},
        {{"tilemason", "castle.map", "-h"}, Action::Help, "", "usage: tilemason [options] [LEVEL.map]\n"},
        {{"tilemason", "--version"}, Action::Version, "", "tilemason " MASON_VERSION "\n"},
        {{"tilemason", "a.map", "b.map"}, Action::UsageError, "", "tilemason: more than one map file\nusage: "},
        {{"tilemason", "--bogus"}, Action::UsageError, "", "tilemason: Unknown option 'bogus'.\nusage: "},
    };
    for (const auto &c : cases) {
        const CommandLineRequest request = ParseCommandLine(c.arguments);
        EXPECT_EQ(request.action, c.action) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(request.mapFile, c.mapFile);
        EXPECT_EQ(request.text.left(c.textStart.size()), c.textStart) << qPrintable(c.arguments.join(' '));
    }
    EXPECT_TRUE(ParseCommandLine({"tilemason", "-h"}).text.contains("File > Load"));
}

// The program itself answers --help and --version on standard output with
// status 0 and refuses a wrong command line with status 2.
TEST(TilemasonCommandLine, TheProgramAnswersHelpAndVersion)
{
    const struct {
        QStringList arguments;
        int status;
        QString stdoutFirstLine, stderrFirstLine;
    } cases[] = {
        {{"--help"}, 0, "usage: tilemason [options] [LEVEL.map]", ""},
        {{"-h"}, 0, "usage: tilemason [options] [LEVEL.map]", ""},
        {{"--version"}, 0, "tilemason " MASON_VERSION, ""},
        {{"a.map", "b.map"}, 2, "", "tilemason: more than one map file"},
        {{"-platform", "offscreen", "--bogus"}, 2, "", "tilemason: Unknown option 'bogus'."},
    };
    for (const auto &c : cases) {
        QProcess process;
        process.start(TILEMASON_EXECUTABLE, c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status) << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(firstLine(QString::fromUtf8(process.readAllStandardOutput())), c.stdoutFirstLine);
        EXPECT_EQ(ownLine(QString::fromUtf8(process.readAllStandardError())), c.stderrFirstLine);
    }
}

class OpenFromCommandLine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

// A map named on the command line ends up exactly as File > Load leaves it:
// map, name, title, tile sheet, picked tile and the drawn view.
TEST_F(OpenFromCommandLine, LoadsTheMapAsFileLoadDoes)
{
    MapDefines castle = castleMap(WriteSheet(dir, 64, 32));
    const QString path = dir.filePath("castle.map");
    QString error;
    ASSERT_TRUE(saveMapFile(path, castle, "castle.map", &error)) << qPrintable(error);

    ScriptedDialogs menuDialogs;
    Start byMenu(&menuDialogs);
    menuDialogs.chooseFile(path);
    byMenu.menuItem("load")->trigger();

    ScriptedDialogs lineDialogs;
    Start byCommandLine(&lineDialogs);
    byCommandLine.openMapFile(path);

    const Shown expected = shown(byMenu);
    EXPECT_EQ(expected.title, "Tilemason - castle.map");
    EXPECT_EQ(expected.tiles, (std::vector<int>{5, 7, 6, -1}));
    EXPECT_EQ(shown(byCommandLine), expected);
    EXPECT_TRUE(lineDialogs.messages.empty()) << qPrintable(lineDialogs.messageTexts().join('|'));
    EXPECT_TRUE(lineDialogs.fileRequests.empty());
}

// A file that cannot be read is reported through the program's message box,
// and the program is as it starts: a new 32 x 32 map, no tile sheet.
TEST_F(OpenFromCommandLine, AFileThatCannotBeReadIsReportedAndTheProgramStartsAsUsual)
{
    ScriptedDialogs freshDialogs;
    Start fresh(&freshDialogs);
    const Shown atStart = shown(fresh);

    MapDefines lost = castleMap(dir.filePath("gone.bmp"));
    QString error;
    ASSERT_TRUE(saveMapFile(dir.filePath("nosheet.map"), lost, "nosheet.map", &error));
    ASSERT_TRUE(writeAll(dir.filePath("garbage.map"), "not a map\r\n"));

    for (const char *name : {"missing.map", "nosheet.map", "garbage.map"}) {
        ScriptedDialogs dialogs;
        Start start(&dialogs);
        const QString path = dir.filePath(name);
        start.openMapFile(path);
        ASSERT_EQ(dialogs.messages.size(), 1u) << name;
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(path + " could not be loaded: "))
            << qPrintable(dialogs.messages[0].text);
        EXPECT_EQ(dialogs.messages[0].title, "Tilemason");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Critical);
        EXPECT_EQ(shown(start), atStart) << name;
        EXPECT_TRUE(start.isEnabled());
    }
}
