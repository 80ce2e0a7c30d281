// tilemason's command line, run as a user runs it: help, version, usage
// errors and a missing display; and a map file named there loaded as File >
// Load loads it.
#include "map_editor/tests/editor_fixture.h"
#include "map_editor/tests/mapfixtures.h"
#include "testsupport/editorcommandlinecheck.h"

#include "map_editor/core/mapfile.h"
#include "map_editor/ui/start.h"

#include <QAction>
#include <QCoreApplication>

using namespace tilemason;
using namespace tilemason::testing;

namespace {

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

TEST(TilemasonCommandLine, TheProgramKeepsTheEditorsConvention)
{
    mason::testing::checkEditorCommandLine(QStringLiteral(TILEMASON_EXECUTABLE), QStringLiteral("tilemason"));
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
    const MapDocument castle = castleMap(WriteSheet(dir, 64, 32));
    const QString path = dir.filePath("castle.map");
    mason::Error error;
    ASSERT_TRUE(saveMapFile(path.toStdString(), castle, &error)) << error;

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

    MapDocument lost = castleMap(dir.filePath("gone.bmp"));
    lost.name = "nosheet.map";
    mason::Error error;
    ASSERT_TRUE(saveMapFile(dir.filePath("nosheet.map").toStdString(), lost, &error)) << error;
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
