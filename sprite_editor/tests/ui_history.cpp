// Undo and redo keys and entries of spritemason's window, and the
// unsaved-changes question of Exit, the close box and Load.
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "testsupport/mouseevents.h"

#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "sprite_editor/ui/spritedlg.h"
#include "sprite_editor/ui/spritewidgets.h"

#include "gba/colour.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace spritemason;
using namespace mason::testing;

namespace {

// Fixture for one shown, active window with scripted dialogs; the key clicks go to the window, so
// SetUp waits until it is active.
class WindowHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    QPushButton *button(const char *name) { return dlg.findChild<QPushButton *>(QString::fromLatin1(name)); }
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(&dlg, key, modifiers); }
    // Creates an 8 x 8 sprite at block 0 with the area and enters edit mode.
    void createSprite()
    {
        button("spriteCreateButton")->click();
        // A left click and then a right click on the same cell give a one-block rectangle; the
        // assertion stops the test if no sprite 0 was made.
        click(dlg.areaView(), {4, 4});
        click(dlg.areaView(), {4, 4}, Qt::RightButton);
        ASSERT_EQ(dlg.project().selectedSprite(), 0);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    CSpriteDlg dlg{&dialogs};
};

} // namespace

TEST_F(WindowHistory, CtrlZAndCtrlYUndoAndRedoAStrokeAndTheEntriesNameTheStep)
{
    createSprite();
    EXPECT_EQ(dlg.undoAction()->text(), "&Undo Create Sprite");
    // A drag over three pixels (36-pixel cells) is one step.
    press(dlg.areaView(), {4, 4});
    // x 4, 40 and 76 fall in cells 0, 1 and 2 of the 36-pixel grid.
    move(dlg.areaView(), {40, 4}, Qt::LeftButton);
    move(dlg.areaView(), {76, 4}, Qt::LeftButton);
    release(dlg.areaView(), {76, 4});
    const SpriteProject &p = dlg.project();
    ASSERT_EQ(p.spritePixelIndex(0, 2, 0), 7);
    EXPECT_EQ(dlg.undoAction()->text(), "&Undo Paint");
    // Two steps: the creation and the whole drag.
    EXPECT_EQ(dlg.history().stack.count(), 2);

    keys(Qt::Key_Z, Qt::ControlModifier);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(p.spritePixelIndex(0, x, 0), 0) << x;
    // The zoomed sprite and the 1:1 view show the undone pixels.
    EXPECT_EQ(dlg.area().screen().pixel(76, 4) | 0xFF000000u, gba::toArgb(p.palette()[0]));
    EXPECT_EQ(dlg.redoAction()->text(), "&Redo Paint");

    keys(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(p.spritePixelIndex(0, 1, 0), 7);
    keys(Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is a second redo key: the undo just done is redone.
    keys(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(p.spritePixelIndex(0, 1, 0), 7);

    // Undoing the creation takes the sprite away, and its labels with it.
    keys(Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the redone paint, the second the creation.
    keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(p.entry(0).defined());
    EXPECT_EQ(p.ownerOfBlock(0), -1);
    EXPECT_EQ(dlg.findChild<QLabel *>("spriteLabel")->text(), "Sprite: none selected");
    // Nothing is left to undo once the stack is back at its start.
    EXPECT_FALSE(dlg.undoAction()->isEnabled());
}

TEST_F(WindowHistory, ATrackbarDragIsOneStepAndUndoPutsTheColourBackEverywhere)
{
    dlg.project().SelectColour(9);
    const std::uint16_t before = dlg.project().palette()[9];
    auto *red = dlg.findChild<QSlider *>("redTrackbar");
    // Holding the slider down groups the ten values into one history step.
    red->setSliderDown(true);
    for (int position = 0; position < 10; ++position)
        red->setValue(position);
    red->setSliderDown(false);
    EXPECT_EQ(dlg.history().stack.count(), 1);
    EXPECT_EQ(dlg.undoAction()->text(), "&Undo Palette Edit");
    ASSERT_NE(dlg.project().palette()[9], before);

    keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg.project().palette()[9], before);
    // The trackbar runs inverted: it shows 31 minus the red component.
    EXPECT_EQ(red->value(), 31 - gba::red(before)) << "the trackbar shows the colour again";
    // A point inside colour 9's swatch in the palette view, with alpha forced on before comparing.
    EXPECT_EQ(dlg.paletteView()->grab().toImage().pixel(2 + 7 * 9 + 1, 3) | 0xFF000000u, gba::toArgb(before));

    // A held arrow key is one step too (red 24 moves either way).
    dlg.project().SelectColour(7);
    const std::uint16_t grey = dlg.project().palette()[7];
    red->setFocus();
    QTest::keyPress(red, Qt::Key_Up);
    // The last argument marks the event as an auto-repeat, as a held key sends it.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(red, &repeat);
    QTest::keyRelease(red, Qt::Key_Up);
    EXPECT_NE(gba::red(dlg.project().palette()[7]), gba::red(grey));
    // Still one step: the undone trackbar edit is dropped when the key edit is pushed, so the
    // stack holds only the key edit and stands after it.
    EXPECT_EQ(dlg.history().stack.count(), 1);
    EXPECT_EQ(dlg.history().stack.index(), 1);
    keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg.project().palette()[7], grey);
}

TEST_F(WindowHistory, ExitTheCloseBoxAndLoadAskAboutUnsavedChanges)
{
    // The three ways of leaving or replacing the project under test.
    enum class Way { ExitButton, CloseBox, Load };
    struct Case {
        const char *name;
        Way way;
        bool changed;
        std::optional<MessageAnswer> answer; // nothing: no question
        bool goesOn;                         // the window closed, or Load went ahead
    };
    // clang-format off
    const Case cases[] = {
        {"exit, unchanged",      Way::ExitButton, false, std::nullopt,           true},
        {"exit, cancel",         Way::ExitButton, true,  MessageAnswer::Cancel,  false},
        {"exit, discard",        Way::ExitButton, true,  MessageAnswer::Discard, true},
        {"exit, save",           Way::ExitButton, true,  MessageAnswer::Save,    true},
        {"close box, unchanged", Way::CloseBox,   false, std::nullopt,           true},
        {"close box, cancel",    Way::CloseBox,   true,  MessageAnswer::Cancel,  false},
        {"close box, discard",   Way::CloseBox,   true,  MessageAnswer::Discard, true},
        {"load, unchanged",      Way::Load,       false, std::nullopt,           true},
        {"load, cancel",         Way::Load,       true,  MessageAnswer::Cancel,  false},
        {"load, save",           Way::Load,       true,  MessageAnswer::Save,    true},
    };
    // clang-format on
    const QString loadable = dir.filePath("other.velk");
    // An empty project on disk for Load to open; loading it leaves no sprite 0.
    ASSERT_TRUE(saveProjectFile(SpriteProject(), loadable.toStdString()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs asked;
        CSpriteDlg window(&asked);
        window.show();
        // A created sprite makes the history report unsaved changes.
        if (c.changed) {
            window.findChild<QPushButton *>("spriteCreateButton")->click();
            click(window.areaView(), {4, 4});
            click(window.areaView(), {4, 4}, Qt::RightButton);
        }
        ASSERT_EQ(window.history().changed(), c.changed);
        // One file per case, for example "exit, save" gives exit,_save.velk; it must exist only
        // after a Save answer.
        const QString savedAs = dir.filePath(QStringLiteral("%1.velk").arg(c.name).replace(' ', '_'));
        if (c.answer)
            asked.messageAnswers.push_back(*c.answer);
        // For Save, the save dialog asks first, so its file is queued before the loadable one,
        // which only Load consumes.
        if (c.answer == MessageAnswer::Save)
            asked.chooseFile(savedAs);
        asked.chooseFile(loadable);
        switch (c.way) {
        case Way::ExitButton: window.findChild<QPushButton *>("exitButton")->click(); break;
        case Way::CloseBox: window.close(); break;
        case Way::Load: window.findChild<QPushButton *>("loadButton")->click(); break;
        }
        if (c.answer) {
            ASSERT_FALSE(asked.messages.empty());
            EXPECT_EQ(asked.messages.front().text, "Save changes to untitled?");
            EXPECT_EQ(asked.messages.front().buttons, MessageButtons::SaveDiscardCancel);
        } else {
            EXPECT_TRUE(asked.messages.empty());
        }
        // Only a Save answer writes the project.
        EXPECT_EQ(QFile::exists(savedAs), c.answer == MessageAnswer::Save);
        if (c.way == Way::Load) {
            // A cancelled Load keeps the current path, which is empty for an untitled project.
            EXPECT_EQ(window.projectPath(), c.goesOn ? loadable : (c.answer == MessageAnswer::Save ? savedAs : ""));
            EXPECT_EQ(window.project().entry(0).defined(), !c.goesOn) << "the loaded project has no sprite";
            // Changes stay flagged only when Load was refused over changes; a loaded project
            // starts unchanged.
            EXPECT_EQ(window.history().changed(), !c.goesOn && c.changed);
        } else {
            // Exit and the close box go on by hiding the window.
            EXPECT_EQ(window.isVisible(), !c.goesOn);
        }
    }
}
