// Undo and redo of every step of the map editor, the history's bound, and
// the unsaved-changes question before New, Load and Exit.
#include "map_editor/tests/editor_fixture.h"

#include "map_editor/core/filecommands.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/core/mapundo.h"
#include "map_editor/core/qtmapfile.h"

#include <QFile>

#include <functional>

using namespace tilemason;
using namespace tilemason::testing;

namespace {

// Drives the editor as a user would: strokes through view points, a picked tile, and the map
// compared as the text a save writes.
class History : public EditorTest {
protected:
    // The map as a save writes it, so "restored" means byte for byte.
    std::string saved() const { return formatMapFile(mapDocument(editor.state)); }

    // A sheet with tile 18 picked, so painting changes a cleared map.
    void loadAndPick()
    {
        // In a sheet 16 tiles wide, pixel (16, 8) lies in column 2 of row 1, so the pick gives
        // tile 16 + 2 = 18. The history starts afterwards, so neither the load nor the pick is an
        // undoable step.
        loadSheet(128, 64);
        editor.picker.updateblit(Qt::LeftButton, Qt::NoModifier, 16, 8);
        editor.startHistory();
        editor.settle();
        ASSERT_EQ(d.SelectedTile, 18);
    }

    // A left-button drag through the given view points, released at the end.
    void stroke(std::initializer_list<QPoint> points)
    {
        // Each point goes to the view with the left button held, and the release ends the drag as
        // one history step.
        for (const QPoint &p : points)
            editor.view.pointer(Qt::LeftButton, p.x(), p.y());
        editor.pointerUp(Qt::LeftButton);
        editor.settle();
    }

    void paintSomething()
    {
        stroke({{0, 0}, {8, 0}, {16, 8}});
        editor.settle();
    }

    // The pixel at the centre of a cell as the view shows it.
    QRgb viewCell(int x, int y) const
    {
        // A cell is 8 view pixels times the zoom. Scroll offsets are in whole cells, so they are
        // subtracted before scaling.
        const int cell = 8 * d.Zoom;
        return editor.view.surface.pixel((x - d.ScrollX) * cell + cell / 2, (y - d.ScrollY) * cell + cell / 2);
    }
};

} // namespace

TEST_F(History, UndoThenRedoOfEveryStepRestoresTheMapExactly)
{
    loadAndPick();
    dialogs.messages.clear();
    struct Case {
        const char *name;
        QString undoText; // the step's name in the Edit menu
        std::function<void()> step;
    };
    // Each case is one step that must add exactly one history entry, with the given text as its
    // undo name.
    const Case cases[] = {
        {"8x8 stroke", "Paint",
         [&] {
             stroke({{0, 0}, {8, 0}, {9, 1}, {16, 8}, {100, 60}});
         }},
        {"16x16 stroke", "Paint",
         [&] {
             // The tile size is set back inside the step, and the count check below then shows
             // that the size change added no entry of its own.
             editor.setTileSize(16);
             stroke({{32, 32}, {48, 32}, {240, 240}});
             editor.setTileSize(8);
         }},
        {"block stamp", "Paint",
         [&] {
             // Stamps a 3 x 2 block starting at tile 17, then turns block mode off so later cases
             // paint single tiles.
             d.BlockMode = true;
             d.BlockTopLeft = 17;
             d.BlockWidth = 3;
             d.BlockHeight = 2;
             stroke({{40, 80}, {64, 80}});
             d.BlockMode = false;
         }},
        {"stroke over an empty cell", "Paint",
         [&] {
             stroke({{40, 40}});
         }},
        {"clear screen", "Clear Screen", [&] { editor.ClearMap(); }},
        {"new with OK", "New",
         [&] {
             dialogs.propertiesAnswers.push_back(MapPropertiesAnswer{"castle", 63, 40});
             editor.NewMap();
         }},
        {"new cancelled", "New", [&] { editor.NewMap(); }},
        {"properties", "Properties",
         [&] {
             // The same size is kept, so only the name changes.
             dialogs.propertiesAnswers.push_back(MapPropertiesAnswer{"dungeon", d.MaxX(), d.MaxY()});
             editor.showProperties();
         }},
        {"load tiles", "Load Tiles",
         [&] {
             dialogs.chooseFile(WriteSheet(dir, 64, 256, "other.bmp"));
             editor.loadTiles();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a busy map with a name of its own.
        for (int x = 0; x <= d.MaxX(); ++x)
            for (int y = 0; y <= d.MaxY(); ++y)
                d.grid(x, y) = {Integer((x % 16) * 8), Integer((y % 8) * 8), Integer((x % 16) + 16 * (y % 8))};
        // An empty cell, so the stroke at (40, 40) also covers painting over one.
        d.grid(5, 5) = {0, 0, -1};
        d.MapName = "level";
        editor.showTitle();
        // The history starts after this setup, so the setup is not a step and documentChanged
        // starts out false.
        editor.startHistory();
        editor.RedrawMap();
        editor.settle();
        const std::string before = saved();
        const QImage viewBefore = editor.view.surface.copy();
        const int selectedBefore = d.SelectedTile;

        c.step();
        editor.settle();
        const std::string after = saved();
        // Painting 16 x 16 draws the stretched preview; undo and redo draw
        // the cells themselves, as a full redraw does.
        editor.RedrawMap();
        editor.settle();
        const QImage viewAfter = editor.view.surface.copy();
        const QString titleAfter = editor.title;
        // Each step must change the saved text, so an undo that did nothing could not pass the
        // checks below.
        ASSERT_NE(after, before);
        ASSERT_EQ(editor.history.count(), 1);
        EXPECT_EQ(editor.history.undoText(), c.undoText);
        EXPECT_TRUE(editor.documentChanged());

        editor.undo();
        editor.settle();
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(editor.view.surface, viewBefore) << "the view shows the map as it was";
        EXPECT_EQ(editor.title, "Tilemason - level");
        EXPECT_EQ(d.SelectedTile, selectedBefore);
        EXPECT_FALSE(editor.documentChanged()) << "back at the state it started from";
        // Undo redraws the mini map as well, so it is not left marked dirty.
        EXPECT_FALSE(d.MiniMapDirty) << "the mini map was redrawn";

        editor.redo();
        editor.settle();
        EXPECT_EQ(saved(), after);
        EXPECT_EQ(editor.view.surface, viewAfter);
        EXPECT_EQ(editor.title, titleAfter);
        EXPECT_TRUE(editor.documentChanged());

        // Back to the first sheet and size for the next case.
        editor.undo();
        editor.settle();
    }
    // No step, undo or redo showed any message.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join('|').toStdString();
}

TEST_F(History, NewShowsTheClearedMapBeforeItsDialogAndCancelThenUndoBringsTheMapBack)
{
    loadAndPick();
    stroke({{0, 0}, {8, 0}, {16, 0}});
    for (int x = 0; x <= d.MaxX(); ++x)
        d.grid(x, 3) = {8, 8, 17};
    editor.startHistory();
    editor.RedrawMap();
    editor.settle();
    const std::string before = saved();
    const QRgb tile0 = SquareColour(0, 0);
    ASSERT_NE(viewCell(4, 3), tile0);

    // What the window is told to show while the dialog is open.
    std::vector<QRgb> shown;
    // Called when the editor asks the window to show itself now. It samples cell (4, 3) at that
    // moment, which is while the dialog is open.
    editor.hooks.showNow = [&] { shown.push_back(viewCell(4, 3)); };
    editor.NewMap(); // the scripted dialog cancels
    editor.hooks.showNow = {};
    ASSERT_EQ(shown.size(), 1u);
    // New clears the map before asking, so even a cancelled New leaves a cleared map named New,
    // and only undo brings the old one back.
    EXPECT_EQ(shown[0], tile0) << "the cleared map is on show before the dialog";
    EXPECT_EQ(d.grid(4, 3).Tile, 0);
    EXPECT_EQ(d.MapName, "New");

    editor.undo();
    editor.settle();
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(viewCell(4, 3), SquareColour(8, 8));
}

TEST_F(History, TheHistoryKeepsTheLast500Steps)
{
    loadAndPick();
    sizeMap(64, 64);
    // Pins the limit the counts below rely on.
    ASSERT_EQ(HistoryLimit, 500);
    for (int i = 0; i < 600; ++i)
        stroke({{(i % 64) * 8, (i / 64) * 8}});
    EXPECT_EQ(editor.history.count(), 500);
    int undone = 0;
    while (editor.history.canUndo()) {
        editor.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 500);
    // The first 100 strokes are beyond the history and stay painted.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(d.grid(i % 64, i / 64).Tile, i < 100 ? d.SelectedTile : 0) << i;
}

TEST_F(History, TheMapIsUnchangedAfterSavingAndAfterUndoingBackToTheSave)
{
    loadAndPick();
    editor.startHistory();
    EXPECT_FALSE(editor.documentChanged());
    paintSomething();
    EXPECT_TRUE(editor.documentChanged());

    dialogs.chooseFile(dir.filePath("saved.map"));
    ASSERT_TRUE(SaveMap(editor));
    // Saving marks the current place in the history as unchanged, and undoing or redoing back to
    // that place counts as unchanged again.
    EXPECT_FALSE(editor.documentChanged());
    stroke({{200, 200}});
    EXPECT_TRUE(editor.documentChanged());
    editor.undo();
    EXPECT_FALSE(editor.documentChanged()) << "undone back to the saved map";
    editor.undo();
    EXPECT_TRUE(editor.documentChanged()) << "before the save";
    editor.redo();
    EXPECT_FALSE(editor.documentChanged());

    // A stroke still held counts as a change.
    editor.view.pointer(Qt::LeftButton, 300, 300);
    EXPECT_TRUE(editor.view.strokeOpen());
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_FALSE(saveChangesFirst(editor));

    // Loading a map starts a new history.
    dialogs.messages.clear();
    // The map is still changed, so Load asks exactly once; Discard lets it go on to the Open
    // dialog.
    dialogs.messageAnswers = {MessageAnswer::Discard};
    dialogs.chooseFile(dir.filePath("saved.map"));
    LoadMap(editor);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(editor.documentChanged());
    EXPECT_FALSE(editor.history.canUndo());
    EXPECT_FALSE(editor.history.canRedo());
}

TEST_F(History, AChangedMapAsksBeforeItIsSetAsideAndEachAnswerDoesWhatItSays)
{
    loadAndPick();
    dialogs.chooseFile(dir.filePath("start.map"));
    // Saved once so each case starts from a map with a name and a file of its own.
    ASSERT_TRUE(SaveMap(editor));
    dialogs.messages.clear();
    const QString target = dir.filePath("answered.map");
    struct Case {
        const char *name;
        bool changed;
        std::optional<MessageAnswer> answer; // nothing: no question expected
        std::optional<QString> savedAs;      // the Save dialog's answer
        bool goesOn;
        bool fileWritten;
    };
    const Case cases[] = {
        {"unchanged", false, std::nullopt, std::nullopt, true, false},
        {"discard", true, MessageAnswer::Discard, std::nullopt, true, false},
        {"cancel", true, MessageAnswer::Cancel, std::nullopt, false, false},
        {"save", true, MessageAnswer::Save, target, true, true},
        {"save, then cancel the file dialog", true, MessageAnswer::Save, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        // Size and history are reset each round, so whether a case is changed depends only on its
        // own painting.
        d.grid.resize(32, 32);
        editor.startHistory();
        if (c.changed)
            paintSomething();
        dialogs.messages.clear();
        dialogs.messageAnswers.clear();
        dialogs.fileAnswers.clear();
        if (c.answer)
            dialogs.messageAnswers.push_back(*c.answer);
        if (c.savedAs)
            dialogs.chooseFile(*c.savedAs);
        else
            dialogs.cancelFile();
        const QString name = d.MapName;
        EXPECT_EQ(saveChangesFirst(editor), c.goesOn);
        if (c.answer) {
            ASSERT_FALSE(dialogs.messages.empty());
            // The question names the map as it was before the call, read into name beforehand.
            EXPECT_EQ(dialogs.messages.front().text, "Save changes to " + name + "?");
            EXPECT_EQ(dialogs.messages.front().buttons, MessageButtons::SaveDiscardCancel);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_EQ(QFile::exists(target), c.fileWritten);
        if (c.fileWritten) {
            EXPECT_FALSE(editor.documentChanged());
        }
    }
}

TEST_F(History, LoadOnAChangedMapThatIsCancelledKeepsTheMapAndAsksForNoFile)
{
    loadAndPick();
    paintSomething();
    const std::string before = saved();
    dialogs.fileRequests.clear();
    // Cancelling the save question stops LoadMap before it asks for a file, so no Open dialog is
    // requested.
    dialogs.messageAnswers = {MessageAnswer::Cancel};
    LoadMap(editor);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    // The painting is still in the history and can be undone.
    EXPECT_TRUE(editor.history.canUndo());
}

TEST_F(History, AMapLoadedDuringAStrokeDropsTheStroke)
{
    loadAndPick();
    sizeMap(10, 5);
    const QString small = dir.filePath("small.map");
    dialogs.chooseFile(small);
    ASSERT_TRUE(SaveMap(editor));
    sizeMap(32, 32);
    // A cell whose place in a 32-column grid lies outside a 10 x 5 one.
    editor.view.pointer(Qt::LeftButton, 240, 240);
    ASSERT_TRUE(editor.view.strokeOpen());
    // Loading closes the open stroke, so the release below cannot paint a cell outside the 10 x 5
    // grid.
    ASSERT_TRUE(loadMapFromPath(editor, small));
    EXPECT_FALSE(editor.view.strokeOpen());
    // The release after the load adds no step and does not resize the loaded map.
    editor.pointerUp(Qt::LeftButton);
    EXPECT_EQ(editor.state.grid.columns(), 10);
    EXPECT_FALSE(editor.history.canUndo());
    EXPECT_FALSE(editor.documentChanged());
}
