/*
 * Exercises the sprite editor's main dialog through its widgets, with every message box, file
 * picker, export, help and about dialog replaced by a ScriptedDialogs object that hands out queued
 * answers and records what it was asked. Each test builds a fresh dialog in the fixture, finds
 * controls by object name and drives them with button clicks, synthetic mouse and key events and
 * direct calls on the SpriteProject behind the dialog. Results are checked against the project
 * state, the labels, the window title, the status line, the checked mode button and pixels grabbed
 * from the drawing widgets. The free-standing tests at the end build the quick help, about and
 * export dialogs on their own, and check the file-dialog filter strings.
 */
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/testfiles.h"
#include "testsupport/mouseevents.h"

#include "gba/colour.h"
#include "sprite_editor/core/exportcommand.h"
#include "sprite_editor/core/projectcommands.h"
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "sprite_editor/core/spritewindow.h"
#include "sprite_editor/ui/spritedialogs.h"
#include "sprite_editor/ui/spritedlg.h"
#include "sprite_editor/ui/spritewidgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

using namespace spritemason;
using namespace mason::testing;

namespace {

// Sends a key press and then its release straight to w with sendEvent, so the widget handles both
// before the call returns, without needing keyboard focus or a running event loop; the tests use
// it to see which widgets react to Escape, Return and Enter.
void key(QWidget *w, int code)
{
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// The centre of a block's cell in the sprite area.
QPoint cell(int block)
{
    // Cells are 9 pixels apart with 32 blocks to a row, and the offset 4 lands inside the cell:
    // block 20 gives (9*20+4, 4) = (184, 4), and block 600, row 18 column 24, gives (220, 166).
    return {9 * (block % 32) + 4, 9 * (block / 32) + 4};
}

} // namespace

// Fixture giving each test a new dialog wired to scripted dialogs, plus a temporary folder for the
// files that save, load and export write.
class SpriteDlgTest : public ::testing::Test {
protected:
    // Stops the test if the temporary folder could not be made, then shows the dialog so that
    // geometry, grabs and visibility checks act on a shown window.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dlg.show();
    }
    // Finds a descendant of the dialog by type and object name; a missing one records a failure
    // naming it and the null pointer goes back to the caller, since gtest's ASSERT macros only
    // work in functions returning void.
    template <typename T> T *child(const char *name)
    {
        T *found = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    QString text(const char *name) { return child<QLabel>(name)->text(); }
    QWidget *area() { return dlg.areaView(); }
    SpriteProject &project() { return dlg.project(); }
    // Sets the creation depth first because CreateSprite uses it, expects creation over blocks
    // first to last to succeed, and returns the selected sprite, which the tests take as the new
    // sprite's index.
    int create(int first, int last, bool depth256 = false)
    {
        project().setCreationDepth256(depth256);
        EXPECT_EQ(project().CreateSprite(first, last), SpriteProject::CreateResult::Created);
        return project().selectedSprite();
    }

    QTemporaryDir dir;
    // Answers every dialog the sprite dialog opens: tests fill its answer queues beforehand and
    // read back the messages, requests and counts afterwards.
    ScriptedDialogs dialogs;
    // Declared after dialogs, so it is constructed after and destroyed before the object whose
    // address it keeps.
    CSpriteDlg dlg{&dialogs};
};

TEST_F(SpriteDlgTest, StartUpState)
{
    EXPECT_EQ(dlg.windowTitle(), "Nocta Spritemason (select mode)");
    EXPECT_EQ(dlg.statusLine()->text(), "Welcome Spritemason");
    EXPECT_EQ(dlg.size(), QSize(640, 480));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_TRUE(button("spriteSelectButton")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("depth16")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("mapping2D")->isChecked());
    EXPECT_FALSE(button("deleteButton")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>("depth16")->isEnabled()) << "the first mode change sets the radios";
    EXPECT_TRUE(child<QRadioButton>("depth256")->isEnabled());
    EXPECT_EQ(text("spriteLabel"), "Sprite: none selected");
    EXPECT_EQ(text("sizeLabel"), "Size: none");
    EXPECT_EQ(text("depthLabel"), "Colour depth: none");
    EXPECT_EQ(text("blocksLabel"), "Blocks used: none");
    EXPECT_EQ(text("selectedColourLabel"), "Selected colour: 0x07");
    EXPECT_EQ(text("redValue"), "0x18");
    // The red trackbar runs upside down: the start-up red of 0x18 (24) sits at 31 - 24 = 7.
    EXPECT_EQ(child<QSlider>("redTrackbar")->value(), 7);
    EXPECT_EQ(child<QSlider>("blueTrackbar")->maximum(), 31);
    EXPECT_EQ(child<QGroupBox>("statusFrame")->title(), "");
    EXPECT_EQ(dlg.banner()->text(), bannerCredit());
    EXPECT_TRUE(dlg.banner()->shadow());
    EXPECT_EQ(project().buttonColour(0), 7);
    EXPECT_EQ(project().selectedColour(), 7);
    EXPECT_EQ(project().palette()[7], 0x6318) << "setting up the trackbars writes no colour";
    EXPECT_EQ(project().palette(), project().startupPalette());
    EXPECT_TRUE(dialogs.messages.empty());

    // Every control at its rectangle of the 640 x 480 client area.
    const struct {
        const char *name;
        QRect rect;
    } places[] = {
        {"spriteSelectButton", {9, 10, 42, 42}}, {"spriteImportButton", {9, 272, 42, 42}},
        {"tileExportButton", {9, 407, 42, 42}},  {"spriteArea", {65, 11, 289, 289}},
        {"currentSprite", {374, 10, 64, 64}},    {"rightColour", {452, 59, 13, 16}},
        {"palette", {507, 88, 114, 67}},         {"startupPalette", {507, 172, 114, 67}},
        {"greenTrackbar", {413, 121, 38, 100}},  {"statusLine", {374, 257, 249, 44}},
        {"banner", {197, 324, 296, 45}},         {"depth256", {65, 350, 100, 19}},
        {"mapping1D", {509, 328, 100, 19}},      {"compactButton", {174, 428, 56, 25}},
        {"exitButton", {578, 428, 50, 25}},
    };
    // Each rectangle is what geometry() returns, so a control's position is checked relative to
    // its parent widget.
    for (const auto &place : places)
        EXPECT_EQ(child<QWidget>(place.name)->geometry(), place.rect) << place.name;
    // Every mode button listed by modeRules must be checkable and show an icon with no text.
    for (const ModeRule &rule : modeRules()) {
        QPushButton *mode = button(rule.buttonName);
        EXPECT_TRUE(mode->isCheckable()) << rule.buttonName;
        EXPECT_FALSE(mode->icon().isNull()) << rule.buttonName;
        EXPECT_TRUE(mode->text().isEmpty()) << rule.buttonName;
    }
}

TEST_F(SpriteDlgTest, SelectingASpriteFillsTheLabels)
{
    // Eleven one-block sprites on the even blocks 0 to 20, so sprite i owns block 2i and a click
    // on block 20 must pick sprite 10.
    for (int i = 0; i <= 10; ++i)
        create(2 * i, 2 * i);
    // Clears the selection so that the click, not the last creation, is what selects sprite 10.
    project().SelectSprite(-1);
    click(area(), cell(20));
    EXPECT_EQ(project().selectedSprite(), 10);
    EXPECT_EQ(text("spriteLabel"), "Sprite: 10 (0x0A)");
    EXPECT_EQ(text("sizeLabel"), "Size: 8x8");
    EXPECT_EQ(text("depthLabel"), "Colour depth: 16");
    EXPECT_EQ(text("blocksLabel"), "Blocks used: 1");
    EXPECT_TRUE(button("deleteButton")->isEnabled());
    // The widget shows what the core drew: the selection's white outline.
    const QImage shown = area()->grab().toImage();
    // The alpha byte is forced on so only the colour is compared; x 180 is the left edge of block
    // 20's cell (9 * 20), and (189, 9) is its far corner.
    EXPECT_EQ(shown.pixel(180, 0) | 0xFF000000u, qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(189, 9) | 0xFF000000u, qRgb(255, 255, 255));
}

TEST_F(SpriteDlgTest, SelectionBringsTheDepthAndTheBankAlong)
{
    // A 256-colour sprite over the pair of blocks 0 and 1.
    const int wide = create(0, 1, true);
    project().SelectColour(0x30);
    const int narrow = create(4, 4, false); // bank 3
    project().SelectColour(0x17);
    EXPECT_EQ(project().entry(narrow).paletteBank, 1) << "the selected sprite follows the edited bank";
    // Puts the narrow sprite into bank 3 directly, so selecting it later must carry bank 3 into
    // the selected colour.
    project().setPaletteBank(narrow, 3);
    click(area(), cell(0));
    EXPECT_EQ(project().selectedSprite(), wide);
    EXPECT_TRUE(child<QRadioButton>("depth256")->isChecked());
    EXPECT_EQ(text("depthLabel"), "Colour depth: 256");
    project().SelectColour(0x17);
    click(area(), cell(4));
    EXPECT_TRUE(child<QRadioButton>("depth16")->isChecked());
    // Selecting the 16-colour sprite keeps the colour's low nibble 7 and takes the sprite's bank 3
    // as its high nibble: 0x17 becomes 0x37.
    EXPECT_EQ(project().selectedColour(), 0x37);
    EXPECT_EQ(text("selectedColourLabel"), "Selected colour: 0x37");
}

TEST_F(SpriteDlgTest, CreateThenSelectTogglesTheDepthRadios)
{
    button("spriteCreateButton")->click();
    EXPECT_EQ(dlg.windowTitle(), "Nocta Spritemason (edit mode)");
    EXPECT_TRUE(button("spriteCreateButton")->isChecked());
    EXPECT_FALSE(button("spriteSelectButton")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("depth16")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>("depth256")->isEnabled());
    // Going back to select mode disables both depth radios, though they were enabled at start-up.
    button("spriteSelectButton")->click();
    EXPECT_EQ(dlg.windowTitle(), "Nocta Spritemason (select mode)");
    EXPECT_EQ(dlg.statusLine()->text(), "Nocta Spritemason (select mode)");
    EXPECT_FALSE(child<QRadioButton>("depth16")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>("depth256")->isEnabled());

    const struct {
        const char *button;
        const char *title;
        bool radios;
    } modes[] = {
        {"spriteImportButton", "Nocta Spritemason (sprite import mode)", true},
        {"tileModeButton", "Nocta Spritemason (not implemented YET)", true},
        {"spriteMapButton", "Nocta Spritemason (not implemented YET)", false},
        {"spriteEditButton", "Nocta Spritemason (edit mode)", false},
    };
    // Rows run in order, each starting from the mode the row before left; the radios column says
    // whether the depth radios end up enabled.
    for (const auto &mode : modes) {
        button(mode.button)->click();
        EXPECT_EQ(dlg.windowTitle(), mode.title) << mode.button;
        EXPECT_EQ(child<QRadioButton>("depth256")->isEnabled(), mode.radios) << mode.button;
    }
    EXPECT_EQ(dlg.statusLine()->text(), "Nocta Spritemason (edit mode)") << "the Edit button also sets the status line";
}

TEST_F(SpriteDlgTest, DragAndRightClickCreateASpriteAndEnterEditMode)
{
    button("spriteCreateButton")->click();
    // Drags with the left button from block 0 to (20, 20), block 66; the title then previews the
    // pending 32x32 sprite and waits for a right click to confirm it.
    press(area(), cell(0));
    move(area(), {20, 20}, Qt::LeftButton);
    release(area(), {20, 20});
    EXPECT_EQ(dlg.windowTitle(), "current sprite 32x32 16 colour (right click to confirm)");
    EXPECT_EQ(dlg.statusLine()->text(), dlg.windowTitle());
    click(area(), {20, 20}, Qt::RightButton);
    // 32x32 is four blocks by four; block 99, row 3 column 3, is its far corner, so the new sprite
    // 0 owns it and 16 blocks in all.
    EXPECT_EQ(project().selectedSprite(), 0);
    EXPECT_EQ(project().ownerOfBlock(99), 0);
    EXPECT_TRUE(button("spriteEditButton")->isChecked());
    EXPECT_EQ(dlg.area().mode(), AreaMode::Edit);
    EXPECT_EQ(dlg.windowTitle(), "Nocta Spritemason (edit mode)");
    EXPECT_EQ(text("spriteLabel"), "Sprite: 0 (0x00)");
    EXPECT_EQ(text("sizeLabel"), "Size: 32x32");
    EXPECT_EQ(text("blocksLabel"), "Blocks used: 16");
    EXPECT_TRUE(dialogs.messages.empty());

    // 256 colours: the radio discards the cache and the start takes the pair.
    button("spriteCreateButton")->click();
    child<QRadioButton>("depth256")->click();
    EXPECT_TRUE(project().creationDepth256());
    press(area(), cell(7));
    // Block 7 is the odd half of the pair 6 and 7, so a 256-colour rectangle starts at block 6.
    EXPECT_EQ(dlg.area().rectangle().start, 6);
    EXPECT_EQ(dlg.statusLine()->text(), "current sprite 8x8 256 colour (right click to confirm)");
    child<QRadioButton>("depth16")->click();
    EXPECT_FALSE(project().creationDepth256());
}

TEST_F(SpriteDlgTest, ARightDoubleClickConfirmsOnceAndPaintsNothing)
{
    button("spriteCreateButton")->click();
    // The left click picks block 0 as a one-block sprite and the right click confirms it, entering
    // edit mode; the double click and release that follow arrive in edit mode and must neither
    // create a second sprite nor paint pixel (0, 0).
    click(area(), cell(0));
    click(area(), cell(0), Qt::RightButton);
    send(area(), QEvent::MouseButtonDblClick, cell(0), Qt::RightButton, Qt::RightButton);
    release(area(), cell(0), Qt::RightButton);
    EXPECT_EQ(dlg.area().mode(), AreaMode::Edit);
    EXPECT_EQ(project().spritePixelIndex(0, 0, 0), 0);
    EXPECT_FALSE(project().entry(1).defined());
}

TEST_F(SpriteDlgTest, CreationQuestions)
{
    // Sprite 0 already owns block 0, which the second half of the test tries to reuse.
    create(0, 0);
    button("spriteCreateButton")->click();
    dialogs.messageAnswers = {MessageAnswer::Yes};
    // A right click with no rectangle chosen asks whether to go on; the queued Yes keeps create
    // mode.
    click(area(), cell(5), Qt::RightButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("No valid sprite has been created."));
    EXPECT_EQ(dlg.area().mode(), AreaMode::Create) << "Yes goes on choosing";

    // Choosing block 0, owned by sprite 0, makes the confirm fail as an overlap, and the queued No
    // returns to select mode.
    click(area(), cell(0));
    dialogs.messageAnswers = {MessageAnswer::No};
    click(area(), cell(0), Qt::RightButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith("Overlapping sprites not YET supported."));
    EXPECT_EQ(dialogs.messages[1].title, "Unable to create sprite");
    EXPECT_TRUE(button("spriteSelectButton")->isChecked()) << "No returns to select mode";
    EXPECT_EQ(dlg.windowTitle(), "Nocta Spritemason (select mode)");
}

TEST_F(SpriteDlgTest, The129thSpriteIsRefusedAndSelectModeFollows)
{
    // Fills every one of the SpriteCount slots with one block each, so block 600 is still free but
    // no new sprite can take it.
    for (int i = 0; i < SpriteCount; ++i)
        create(i, i);
    button("spriteCreateButton")->click();
    click(area(), cell(600));
    click(area(), cell(600), Qt::RightButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "you can only have 128 defined sprites\r\nyou will be returned to select mode\r\nwhere you can delete a "
              "unused sprite\r\nif you want to create a different one.");
    EXPECT_EQ(dlg.area().mode(), AreaMode::Select);
    EXPECT_TRUE(button("spriteSelectButton")->isChecked());
    EXPECT_EQ(project().ownerOfBlock(600), -1);
}

TEST_F(SpriteDlgTest, PaintingWithEachButtonButNotWithTwo)
{
    const int sprite = create(0, 0); // 8x8: 36-pixel cells
    button("spriteEditButton")->click();
    const auto pixel = [&](int x, int y) { return project().spritePixelIndex(sprite, x, y); };
    // Left, middle and right buttons paint with the colours of buttons 0, 1 and 2, which are 7, 1
    // and 2 at start-up; x 4, 40, 76 and 112 fall in sprite columns 0 to 3 of 36-pixel cells.
    press(area(), {4, 4}, Qt::LeftButton);
    release(area(), {4, 4}, Qt::LeftButton);
    press(area(), {40, 4}, Qt::MiddleButton);
    release(area(), {40, 4}, Qt::MiddleButton);
    press(area(), {76, 4}, Qt::RightButton);
    move(area(), {112, 4}, Qt::RightButton);
    release(area(), {112, 4}, Qt::RightButton);
    EXPECT_EQ(pixel(0, 0), 7);
    EXPECT_EQ(pixel(1, 0), 1);
    EXPECT_EQ(pixel(2, 0), 2);
    EXPECT_EQ(pixel(3, 0), 2) << "a drag with the right button";

    // Pressing right while left is held, then dragging across columns 1 and 2 of row 1 and
    // releasing one button at a time, must paint nothing.
    press(area(), {4, 40}, Qt::LeftButton);
    press(area(), {4, 40}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    move(area(), {40, 40}, Qt::LeftButton | Qt::RightButton);
    move(area(), {76, 40}, Qt::LeftButton | Qt::RightButton);
    release(area(), {76, 40}, Qt::RightButton, Qt::LeftButton);
    release(area(), {76, 40}, Qt::LeftButton);
    EXPECT_EQ(pixel(1, 1), 0) << "two buttons held paint nothing";
    EXPECT_EQ(pixel(2, 1), 0);
    const QImage shown = area()->grab().toImage();
    // Area pixel (10, 10) lies in sprite pixel (0, 0), which was painted with entry 7.
    EXPECT_EQ(shown.pixel(10, 10) | 0xFF000000u, gba::toArgb(project().palette()[7]));
    EXPECT_EQ(dlg.currentSpriteView()->grab().toImage().pixel(28, 28) | 0xFF000000u,
              gba::toArgb(project().palette()[7]));
}

TEST_F(SpriteDlgTest, SixteenColourSpriteFollowsTheBankOfThePickedColour)
{
    const int sprite = create(0, 0);
    EXPECT_EQ(project().entry(sprite).paletteBank, 0);
    // Entry 0x25 lies at column 5, row 2 of the working grid.
    click(dlg.paletteView(), {5 * 7 + 3, 2 * 4 + 1});
    // Palette cells are 7 pixels wide and 4 tall, so (38, 9) is column 5, row 2: entry 0x25.
    // Picking it puts the sprite in bank 2, and buttons 1 and 2 keep their low nibbles 1 and 2
    // while moving into bank 2.
    EXPECT_EQ(project().selectedColour(), 0x25);
    EXPECT_EQ(project().entry(sprite).paletteBank, 2);
    EXPECT_EQ(project().buttonColour(0), 0x25);
    EXPECT_EQ(project().buttonColour(1), 0x21);
    EXPECT_EQ(project().buttonColour(2), 0x22);
}

TEST_F(SpriteDlgTest, PaletteClicksSwatchesAndTrackbars)
{
    // (20, 9) is column 20 / 7 = 2 and row 9 / 4 = 2, entry 2 * 16 + 2 = 34; the right button sets
    // it on button 2 and selects it.
    click(dlg.paletteView(), {20, 9}, Qt::RightButton);
    EXPECT_EQ(project().buttonColour(2), 34);
    EXPECT_EQ(project().selectedColour(), 34);
    // The active swatch 2 has a white top-left pixel and the inactive swatch 0 a green one.
    EXPECT_EQ(dlg.swatch(2)->grab().toImage().pixel(0, 0) | 0xFF000000u, qRgb(255, 255, 255));
    EXPECT_EQ(dlg.swatch(0)->grab().toImage().pixel(0, 0) | 0xFF000000u, qRgb(0, 255, 0));

    // Clicking a swatch makes its button active and selects that button's colour.
    click(dlg.swatch(1), {5, 5});
    EXPECT_EQ(project().activeButton(), 1);
    EXPECT_EQ(project().selectedColour(), project().buttonColour(1));

    const SpriteProject::Palette before = project().palette();
    click(dlg.startupPaletteView(), {50, 30});
    click(dlg.startupPaletteView(), {50, 30}, Qt::RightButton);
    EXPECT_EQ(project().palette(), before);
    EXPECT_EQ(project().activeButton(), 1) << "the start-up palette ignores the mouse";

    project().SelectColour(7);
    child<QSlider>("redTrackbar")->setValue(0); // the top of the track
    // Trackbar value 0 is the top of the track, which maps to the most red: 31 - 0 = 31.
    EXPECT_EQ(gba::red(project().palette()[7]), 31);
    EXPECT_EQ(text("redValue"), "0x1F");
    // Entry 7 is drawn in column 7 of the working palette, at x = 2 + 7 * 7, and must show the new
    // colour at once.
    EXPECT_EQ(dlg.paletteView()->grab().toImage().pixel(2 + 49, 3) | 0xFF000000u, gba::toArgb(project().palette()[7]));

    project().SelectColour(16);
    // With entry 16 selected the red and blue trackbars are disabled; with entry 17 the green one
    // is enabled again.
    EXPECT_FALSE(child<QSlider>("redTrackbar")->isEnabled());
    EXPECT_FALSE(child<QSlider>("blueTrackbar")->isEnabled());
    project().SelectColour(17);
    EXPECT_TRUE(child<QSlider>("greenTrackbar")->isEnabled());
}

TEST_F(SpriteDlgTest, DeleteAnsweredNoThenYes)
{
    // The first sprite created gets index 0, the number the delete question names.
    const int sprite = create(40, 40);
    dialogs.messageAnswers = {MessageAnswer::No};
    button("deleteButton")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure you wish to delete\r\nsprite 0 ?");
    EXPECT_EQ(dialogs.messages[0].title, "Confirm Delete operation");
    EXPECT_TRUE(project().entry(sprite).defined());

    dialogs.messageAnswers = {MessageAnswer::Yes};
    button("deleteButton")->click();
    EXPECT_FALSE(project().entry(sprite).defined());
    // Deleting frees block 40 and clears the selection, so Delete is disabled and the labels go
    // back to none.
    EXPECT_EQ(project().ownerOfBlock(40), -1);
    EXPECT_FALSE(button("deleteButton")->isEnabled());
    EXPECT_EQ(text("spriteLabel"), "Sprite: none selected");
    EXPECT_EQ(text("sizeLabel"), "Size: none");

    button("compactButton")->click();
    EXPECT_EQ(dialogs.messages.back().text, "Compact function not yet availiable");
    EXPECT_EQ(dialogs.messages.back().title, "NOT implemented YET");
}

TEST_F(SpriteDlgTest, EscapeInTheAreaSelectsAndStrayKeysEndNothing)
{
    button("spriteCreateButton")->click();
    // Escape in the sprite area leaves create mode for select mode.
    key(area(), Qt::Key_Escape);
    EXPECT_TRUE(button("spriteSelectButton")->isChecked());
    EXPECT_EQ(dlg.area().mode(), AreaMode::Select);

    // Escape, Return and Enter sent to the window, the exit and help buttons and the palette must
    // neither close the dialog nor press Help; processEvents lets any queued close or click run
    // before the checks.
    const std::vector<QWidget *> targets = {&dlg, button("exitButton"), button("helpButton"), dlg.paletteView()};
    for (QWidget *target : targets) {
        for (int code : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            key(target, code);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dialogs.quickHelps, 0) << "Enter on a focused button does not press it";

    button("exitButton")->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(SpriteDlgTest, AboutItemSitsInTheBackgroundContextMenu)
{
    // The sprite area handles right clicks itself, so a context menu event there opens no menu.
    QContextMenuEvent onArea(QContextMenuEvent::Mouse, {10, 10}, area()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(area(), &onArea);
    EXPECT_FALSE(dlg.contextMenu()->isVisible()) << "the area takes the right button";

    // Each right click goes to the widget under the pointer, as the window
    // system sends it; a control passes it on to the window unless it has a
    // menu of its own.
    const auto rightClick = [&](QWidget *target, QPoint at) {
        // Hides the menu first so each probe reports only whether this event opened it, and hides
        // it again after.
        dlg.contextMenu()->hide();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        const bool shown = dlg.contextMenu()->isVisible();
        dlg.contextMenu()->hide();
        return shown;
    };
    // Labels and frames count as background and pass the event on to the window's menu; controls
    // do not.
    const struct {
        const char *name;
        bool background;
    } places[] = {
        {"helpButton", false},  {"exitButton", false}, {"depth16", false},    {"mapping2D", false},
        {"redTrackbar", false}, {"palette", false},    {"leftColour", false}, {"banner", false},
        {"blocksLabel", true},  {"statusFrame", true}, {"depthFrame", true},
    };
    for (const auto &place : places) {
        QWidget *target = dlg.findChild<QWidget *>(QString::fromLatin1(place.name));
        ASSERT_TRUE(target) << place.name;
        EXPECT_EQ(rightClick(target, {3, 3}), place.background) << place.name;
    }
    EXPECT_TRUE(rightClick(&dlg, {630, 470})) << "the window's own background";

    QWidget *background = child<QLabel>("blocksLabel");
    QContextMenuEvent onLabel(QContextMenuEvent::Mouse, {3, 3}, background->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(background, &onLabel);
    EXPECT_TRUE(dlg.contextMenu()->isVisible());
    // Undo and Redo, a separator, then the about item.
    const QList<QAction *> items = dlg.contextMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], dlg.undoAction());
    EXPECT_EQ(items[1], dlg.redoAction());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), "&About spritemason...");
    // Triggering About asks the scripted dialogs for the about box, which count it.
    dlg.aboutAction()->trigger();
    dlg.contextMenu()->hide();
    EXPECT_EQ(dialogs.aboutBoxes, 1);
}

TEST_F(SpriteDlgTest, HelpButtonAsksForTheQuickHelp)
{
    button("helpButton")->click();
    EXPECT_EQ(dialogs.quickHelps, 1);
    EXPECT_EQ(dialogs.aboutBoxes, 0) << "the about box has no button of its own";
}

TEST_F(SpriteDlgTest, BannerPressLiftsTheShadow)
{
    // Pressing shifts the credit by (1, 1) and drops its shadow; releasing restores both.
    press(dlg.banner(), {10, 10});
    EXPECT_EQ(dlg.banner()->pressedOffset(), QPoint(1, 1));
    EXPECT_FALSE(dlg.banner()->shadow());
    release(dlg.banner(), {10, 10});
    EXPECT_EQ(dlg.banner()->pressedOffset(), QPoint(0, 0));
    EXPECT_TRUE(dlg.banner()->shadow());
    const QImage shown = dlg.banner()->grab().toImage();
    // The corner pixel is the grey background.
    EXPECT_EQ(shown.pixel(0, 0) | 0xFF000000u, qRgb(0xA0, 0xA0, 0xA0));
    // Counts white pixels instead of matching exact glyphs, so the check does not depend on the
    // font at hand.
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            white += (shown.pixel(x, y) | 0xFF000000u) == qRgb(255, 255, 255);
    EXPECT_GT(white, 50) << "the credit is written in white";
}

TEST_F(SpriteDlgTest, LoadSaveAndExportGoThroughTheDialogs)
{
    // Blocks 0 to 33 cover columns 0 to 1 of rows 0 to 1, a 2x2-block, 16x16 sprite, which the
    // load must bring back.
    create(0, 33);
    const QString path = dir.filePath(QStringLiteral("work.velk"));
    // Save takes its path from the queued answer, asks to confirm overwriting, and writes a file
    // of ProjectFileSize bytes.
    dialogs.fileAnswers = {path};
    button("saveButton")->click();
    EXPECT_EQ(readAll(path).size(), ProjectFileSize);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.fileRequests[0].request.confirmOverwrite);

    // The deletion changed the saved project: Load asks first, and Discard
    // goes on.
    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Discard};
    button("deleteButton")->click();
    // Create mode is entered before loading to show that a load ends in select mode.
    button("spriteCreateButton")->click();
    dialogs.fileAnswers = {path};
    button("loadButton")->click();
    EXPECT_EQ(dialogs.messages.back().text, "Save changes to " + path + "?");
    EXPECT_TRUE(project().entry(0).defined());
    EXPECT_EQ(project().selectedSprite(), 0);
    EXPECT_TRUE(button("spriteSelectButton")->isChecked()) << "a load enters select mode";
    EXPECT_EQ(text("sizeLabel"), "Size: 16x16");

    // With 1D mapping, export only reports that it is not implemented and never opens the export
    // dialog.
    child<QRadioButton>("mapping1D")->click();
    button("exportButton")->click();
    EXPECT_EQ(dialogs.messages.back().title, "Not Imlemented YET");
    EXPECT_TRUE(dialogs.exportDefaults.empty());
    child<QRadioButton>("mapping2D")->click();
    // The queued settings send the C output into the temporary folder, while the defaults offered
    // to the export dialog start at the home folder.
    ExportSettings chosen;
    chosen.folder = dir.path().toStdString();
    dialogs.exportAnswers = {chosen};
    button("exportButton")->click();
    ASSERT_EQ(dialogs.exportDefaults.size(), 1u);
    EXPECT_EQ(dialogs.exportDefaults[0].folder, QDir::homePath().toStdString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("gba_sprites.c"))));
    EXPECT_EQ(dialogs.messages.back().title, "Export OK");
}

TEST_F(SpriteDlgTest, AFileGivenAtStartLoadsAsLoadDoes)
{
    const QString missing = dir.filePath(QStringLiteral("missing.velk"));
    create(3, 3);
    // Loading a missing path shows a File Error naming the path and leaves sprite 0 on block 3
    // untouched.
    dlg.LoadFile(missing);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Unable to Load from\r\nfile path:" + missing + "\r\n"));
    EXPECT_EQ(dialogs.messages[0].title, "File Error");
    EXPECT_TRUE(project().entry(0).defined()) << "a failed load changes nothing";

    // A second project, saved with sprite 0 on block 10 and sprite 1 on block 20.
    SpriteProject saved;
    saved.CreateSprite(10, 10);
    saved.CreateSprite(20, 20);
    const QString good = dir.filePath(QStringLiteral("good.velk"));
    ASSERT_TRUE(saveProjectFile(saved, good.toStdString()));
    // Edit mode is entered before the load to show it ends in select mode.
    button("spriteEditButton")->click();
    dlg.LoadFile(good);
    // The loaded project replaces the current one whole: block 3 is free again.
    EXPECT_EQ(project().ownerOfBlock(20), 1);
    EXPECT_EQ(project().ownerOfBlock(3), -1);
    EXPECT_EQ(project().selectedSprite(), 0);
    EXPECT_EQ(dlg.area().mode(), AreaMode::Select);
}

TEST(SpriteDialogs, QuickHelpIsReadOnlyAndSelectable)
{
    CQuickHelpDlg help;
    EXPECT_EQ(help.windowTitle(), "Quick Help");
    QPlainTextEdit *box = help.textBox();
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The text, split at newlines, must match QuickHelpLines line for line.
    EXPECT_EQ(box->toPlainText().split(u'\n'), QuickHelpLines());
    box->selectAll();
    EXPECT_EQ(box->textCursor().selectedText().size(), box->toPlainText().size());
    // A key press carrying the text "x" on the read-only box must leave the text unchanged.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(box, &typed);
    EXPECT_EQ(box->toPlainText().split(u'\n'), QuickHelpLines()) << "typing changes nothing";
    help.doneButton()->click();
    EXPECT_EQ(help.result(), QDialog::Accepted);
}

// Records the addresses the desktop's URL handler is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The URLs passed to open, in the order they arrived.
    QList<QUrl> opened;
public slots:
    // Called by name through setUrlHandler, which needs it to be a slot.
    void open(const QUrl &url) { opened << url; }
};

TEST(SpriteDialogs, AboutBoxWebLineOpensTheProjectPage)
{
    UrlRecorder recorder;
    // Routes QDesktopServices::openUrl for these schemes to recorder.open, so no browser or file
    // viewer starts.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About spritemason");
    EXPECT_EQ(about.findChild<QLabel *>("programLine")->text(), "Spritemason");
    EXPECT_EQ(about.findChild<QLabel *>("versionLine")->text(), "Version 0.1.6 Beta");
    click(about.findChild<QLabel *>("versionLine"), {3, 3});
    click(about.findChild<QLabel *>("makerLine1"), {3, 3});
    EXPECT_TRUE(recorder.opened.isEmpty()) << "only the web line reacts";
    click(about.webLine(), {3, 3});
    // The handlers are removed before the ASSERT below, which would return early and leave them
    // pointing at a destroyed recorder.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], makerWebUrl(QCoreApplication::applicationDirPath()));
}

// Every line of the about box shows whole in the font at hand, and the icon
// covers none of them.
TEST(SpriteDialogs, AboutBoxShowsItsTextsWhole)
{
    CAboutDlg about;
    about.show();
    // Lets the layout settle after show before geometry is read.
    QCoreApplication::processEvents();
    const QWidget *icon = about.findChild<QWidget *>("aboutIcon");
    ASSERT_TRUE(icon);
    // The icon's rectangle in the dialog's coordinates, the same frame used for each line below.
    const QRect iconRect(icon->mapTo(&about, QPoint(0, 0)), icon->size());
    const QRect box = about.rect();
    for (const char *name : {"programLine", "versionLine", "makerLine1", "makerLine2", "webLine"}) {
        const QLabel *line = about.findChild<QLabel *>(name);
        ASSERT_TRUE(line) << name;
        const QRect shown(line->mapTo(&about, QPoint(0, 0)), line->size());
        // The size the label's own font needs for the text on one line, compared with the size the
        // label got.
        const QSize text = line->fontMetrics().size(Qt::TextSingleLine, line->text());
        EXPECT_GE(shown.width(), text.width()) << name << ": clipped";
        EXPECT_GE(shown.height(), text.height()) << name << ": clipped";
        EXPECT_TRUE(box.contains(shown)) << name;
        EXPECT_FALSE(shown.intersects(iconRect)) << name << ": under the icon";
    }
    about.hide();
}

// The quick help's long lines wrap at the box's edge: nothing hides behind a
// horizontal scroll bar.
TEST(SpriteDialogs, QuickHelpWrapsItsLinesToTheBox)
{
    CQuickHelpDlg help;
    help.show();
    QCoreApplication::processEvents();
    QPlainTextEdit *box = help.textBox();
    // A horizontal maximum of 0 means nothing can scroll sideways.
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    const QString longest = QuickHelpLines()[9];
    // Only a line wider than the viewport makes the check above meaningful, since without wrapping
    // it would need a scroll bar.
    ASSERT_GT(box->fontMetrics().horizontalAdvance(longest), box->viewport()->width())
        << "the longest line is wider than the box";
    EXPECT_EQ(box->toPlainText().split(u'\n'), QuickHelpLines()) << "the text itself is unchanged";
    help.hide();
}

TEST(SpriteDialogs, ExportDialogBrowsesThroughTheDialogs)
{
    ScriptedDialogs dialogs;
    ExportSettings defaults;
    defaults.folder = "/start";
    // The export dialog asks for folders through the scripted dialogs.
    CExportDlg dialog(defaults, dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Export as \"C\" source");
    EXPECT_EQ(dialog.nameEdit()->text(), "gba-sprites");
    EXPECT_TRUE(dialog.folderEdit()->isReadOnly());
    dialog.nameEdit()->setText(QStringLiteral("typed name"));
    // The first browse is cancelled with nullopt and the second picks /chosen.
    dialogs.folderAnswers = {std::nullopt, QStringLiteral("/chosen")};
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.folderEdit()->text(), "/start") << "cancelled: nothing changes";
    dialog.browseButton()->click();
    ASSERT_EQ(dialogs.folderRequests.size(), 2u);
    for (const auto &asked : dialogs.folderRequests) {
        EXPECT_EQ(asked.title, exportFolderTitle());
        // Both requests start at the home folder, not at the /start default.
        EXPECT_EQ(asked.startDirectory, QDir::homePath());
    }
    dialog.commentsBox()->setChecked(false);
    // settings() reads back the typed name, the chosen folder and the comments box.
    const ExportSettings chosen = dialog.settings();
    EXPECT_EQ(chosen.name, "typed name");
    EXPECT_EQ(chosen.folder, "/chosen");
    EXPECT_FALSE(chosen.comments);
}

TEST(SpriteDialogs, FileDialogFiltersTakeTheStoredPatterns)
{
    // The stored patterns of projectFileRequest(false) become Qt filter strings of the form
    // "Description (*.ext)", with All Files last.
    const QStringList filters = mason::nameFilters(projectFileRequest(false).filters);
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("Spritemason Sprite Project (*.velk)"),
                           QStringLiteral("Spritemason project (*.velt)"), QStringLiteral("All Files (*)")}));
}

#include "ui_spritedlg.moc"
