// The Edit menu and its keys, and the unsaved-changes question of Exit, the
// close box, New and Load, in the real windows.
#include "map_editor/tests/editor_fixture.h"
#include "testsupport/mouseevents.h"

#include "map_editor/ui/picturebox.h"
#include "map_editor/ui/start.h"
#include "map_editor/ui/tools.h"

#include <QAction>
#include <QFile>
#include <QTest>

using namespace tilemason;
using namespace tilemason::testing;
using namespace mason::testing;

namespace {

// Each test gets a window with a fresh 128 x 64 sheet loaded and tile 3 picked. Loading the sheet
// is the first step of the undo history.
class EditMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settle();
        dialogs.chooseFile(WriteSheet(dir, 128, 64));
        start.tools()->findChild<QAction *>("IDC_LOADTILES")->trigger();
        settle();
        // (25, 1) lies in picker square (3, 0), the fourth square of the top row, which is tile 3.
        click(start.tools()->pickerBox(), QPoint(25, 1)); // tile 3
        settle();
    }
    // A drag with the left button over cells (2, 1) to (4, 1).
    void paint()
    {
        PictureBox *view = start.mapView();
        // The press at (17, 9) and the moves to (25, 9) and (33, 9) touch cells (2, 1), (3, 1) and
        // (4, 1) in turn, at 8 pixels per cell.
        press(view, QPoint(17, 9));
        move(view, QPoint(25, 9), Qt::LeftButton);
        move(view, QPoint(33, 9), Qt::LeftButton);
        release(view, QPoint(33, 9));
        settle();
    }
    void key(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(to, key, modifiers);
        settle();
    }
    // Samples the centre pixel of cell (x, y) from what the view actually draws, not from the map
    // data.
    QRgb shown(int x, int y) { return start.mapView()->grab().toImage().pixel(x * 8 + 4, y * 8 + 4); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    Start start{&dialogs};
};

} // namespace

TEST_F(EditMenu, CtrlZAndCtrlYUndoAndRedoAStrokeAndTheItemsNameTheStep)
{
    // The window is shown and made active first so that the Ctrl key shortcuts sent to it are
    // handled.
    start.show();
    start.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&start));
    QAction *undo = start.menuItem("undo");
    QAction *redo = start.menuItem("redo");
    // Before any painting, loading the sheet is the only step to undo.
    EXPECT_EQ(undo->text(), "&Undo Load Tiles");
    paint();
    ASSERT_EQ(start.state().grid(4, 1).Tile, 3);
    EXPECT_EQ(undo->text(), "&Undo Paint");
    EXPECT_FALSE(redo->isEnabled());

    // Undo: the whole stroke at once, on screen too.
    key(&start, Qt::Key_Z, Qt::ControlModifier);
    // One undo clears all three cells, so the whole drag counts as a single step.
    for (int x = 2; x <= 4; ++x) {
        EXPECT_EQ(start.state().grid(x, 1).Tile, 0) << x;
        EXPECT_EQ(shown(x, 1), SquareColour(0, 0)) << x;
    }
    EXPECT_EQ(undo->text(), "&Undo Load Tiles");
    EXPECT_EQ(redo->text(), "&Redo Paint");
    EXPECT_TRUE(redo->isEnabled());

    key(&start, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(start.state().grid(3, 1).Tile, 3);
    EXPECT_EQ(shown(3, 1), SquareColour(24, 0));

    // Ctrl+Shift+Z redoes as well; the keys also work from the tool window.
    key(start.tools(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(start.state().grid(3, 1).Tile, 0);
    key(&start, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(start.state().grid(3, 1).Tile, 3);

    // Undoing the sheet brings back a window without one.
    key(&start, Qt::Key_Z, Qt::ControlModifier);
    key(&start, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(start.state().SelectedTile, -1);
    // With the sheet load undone nothing is left to undo, and no message box appeared at any
    // point.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messageTexts().join('|').toStdString();
}

TEST_F(EditMenu, NewThenCancelThenUndoBringsTheMapBackOnScreen)
{
    paint();
    // The drag in paint() changed the map, so New asks about saving before anything else.
    start.menuItem("new")->trigger(); // asks first: the map changed
    settle();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The question's Cancel (the scripted default) leaves the map.
    EXPECT_EQ(start.state().grid(3, 1).Tile, 3);

    dialogs.messageAnswers = {MessageAnswer::Discard};
    bool clearedOnScreen = false;
    // The showNow hook redraws and samples the view at that moment, so the test can see the
    // cleared map on screen while New is still running.
    start.editor().hooks.showNow = [&] {
        start.refresh();
        clearedOnScreen = shown(3, 1) == SquareColour(0, 0);
    };
    // No properties answer is queued, so the properties dialog that New opens is cancelled.
    start.menuItem("new")->trigger(); // the properties dialog cancels
    settle();
    EXPECT_TRUE(clearedOnScreen);
    EXPECT_EQ(start.state().grid(3, 1).Tile, 0);
    // Undo brings back the painted map that the cancelled New cleared, in the data and on screen.
    start.menuItem("undo")->trigger();
    settle();
    EXPECT_EQ(start.state().grid(3, 1).Tile, 3);
    EXPECT_EQ(shown(3, 1), SquareColour(24, 0));
}

TEST_F(EditMenu, EveryWayOutAsksAboutUnsavedChangesAndEachAnswerDoesWhatItSays)
{
    enum class Way { ExitItem, CtrlX, CloseBox, New, Load };
    struct Case {
        const char *name;
        Way way;
        bool changed;
        std::optional<MessageAnswer> answer; // nothing: no question
        bool goesOn;                         // the window closed, or New or Load went ahead
    };
    // clang-format off
    const Case cases[] = {
        {"exit, unchanged",      Way::ExitItem, false, std::nullopt,            true},
        {"exit, cancel",         Way::ExitItem, true,  MessageAnswer::Cancel,   false},
        {"exit, discard",        Way::ExitItem, true,  MessageAnswer::Discard,  true},
        {"exit, save",           Way::ExitItem, true,  MessageAnswer::Save,     true},
        {"ctrl+x, cancel",       Way::CtrlX,    true,  MessageAnswer::Cancel,   false},
        {"ctrl+x, discard",      Way::CtrlX,    true,  MessageAnswer::Discard,  true},
        {"close box, unchanged", Way::CloseBox, false, std::nullopt,            true},
        {"close box, cancel",    Way::CloseBox, true,  MessageAnswer::Cancel,   false},
        {"close box, save",      Way::CloseBox, true,  MessageAnswer::Save,     true},
        {"new, unchanged",       Way::New,      false, std::nullopt,            true},
        {"new, cancel",          Way::New,      true,  MessageAnswer::Cancel,   false},
        {"new, discard",         Way::New,      true,  MessageAnswer::Discard,  true},
        {"load, cancel",         Way::Load,     true,  MessageAnswer::Cancel,   false},
        {"load, save",           Way::Load,     true,  MessageAnswer::Save,     true},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Every case runs in its own window with its own scripted dialogs and a freshly loaded
        // sheet, so no state carries over between cases.
        SCOPED_TRACE(c.name);
        ScriptedDialogs asked;
        Start window(&asked);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        asked.chooseFile(WriteSheet(dir, 128, 64));
        window.tools()->findChild<QAction *>("IDC_LOADTILES")->trigger();
        settle();
        // Starting the history after the sheet load makes the window count as unchanged, so no
        // question should follow.
        if (!c.changed)
            window.editor().startHistory();
        asked.messages.clear();
        // Each case saves to its own file named from the case, with spaces turned into
        // underscores, for example exit,_save.map.
        const QString savedAs = dir.filePath(QStringLiteral("%1.map").arg(c.name).replace(' ', '_'));
        if (c.answer)
            asked.messageAnswers.push_back(*c.answer);
        // Answering Save opens a save dialog, so the file name for it is queued here.
        if (c.answer == MessageAnswer::Save)
            asked.chooseFile(savedAs);
        // File dialogs shown before the action are counted so that only the action's own dialogs
        // are compared below.
        const std::size_t fileDialogs = asked.fileRequests.size();
        switch (c.way) {
        case Way::ExitItem: window.menuItem("mexit")->trigger(); break;
        case Way::CtrlX: QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier); break;
        case Way::CloseBox: window.close(); break;
        case Way::New: window.menuItem("new")->trigger(); break;
        case Way::Load: window.menuItem("load")->trigger(); break;
        }
        settle();
        if (c.answer) {
            ASSERT_FALSE(asked.messages.empty());
            // The question names the map New, since these maps were never saved under a name.
            EXPECT_EQ(asked.messages.front().text, "Save changes to New?");
            EXPECT_EQ(asked.messages.front().buttons, MessageButtons::SaveDiscardCancel);
        } else {
            // An unchanged map may show other messages, but never the Save/Discard/Cancel
            // question.
            EXPECT_TRUE(asked.messages.empty() || asked.messages.front().buttons != MessageButtons::SaveDiscardCancel);
        }
        // A file is written only when the answer is Save.
        EXPECT_EQ(QFile::exists(savedAs), c.answer == MessageAnswer::Save);
        switch (c.way) {
        case Way::ExitItem:
        case Way::CtrlX:
        case Way::CloseBox:
            // Exit, Ctrl+X and the close box hide both windows when they go ahead and leave both
            // visible when the question is cancelled.
            EXPECT_EQ(window.isVisible(), !c.goesOn);
            EXPECT_EQ(window.tools()->isVisible(), !c.goesOn);
            break;
        // New going ahead shows the properties dialog exactly once, and a cancelled question never
        // reaches it.
        case Way::New: EXPECT_EQ(asked.propertiesRequests.size(), c.goesOn ? 1u : 0u); break;
        case Way::Load:
            // The Open dialog follows the question (after Save's own dialog).
            EXPECT_EQ(asked.fileRequests.size() - fileDialogs, c.goesOn ? 2u : 0u);
            break;
        }
    }
}
