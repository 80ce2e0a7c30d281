// Undo and redo of every step of the sprite editor, the history's bound, its
// clean state, and the unsaved-changes question before Load and Exit.
#include "sprite_editor/core/areaview.h"
#include "sprite_editor/core/exportcommand.h"
#include "sprite_editor/core/importcommand.h"
#include "sprite_editor/core/projectcommands.h"
#include "sprite_editor/core/projecthistory.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/support/testpictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace spritemason;

namespace {

// The area of the window with the history the window gives it, and the
// import the window runs for a confirmed rectangle.
class SpriteHistory : public ::testing::Test {
protected:
    // Wires the area to the history and gives it the window's callbacks. Entering a mode just
    // switches the area's mode, and a confirmed import rectangle runs importCommand on the same
    // project and dialogs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setRefusalDialogs(project, &dialogs);
        startProject();
        area.history = &history;
        area.callbacks.enterMode = [this](AreaMode mode) { area.setMode(mode); };
        area.importEntry = [this](const AreaRectangle &rectangle, bool depth256) {
            importCommand(project, dialogs, rectangle, depth256);
        };
    }

    // The project as the window starts it: the left button paints with 7.
    void startProject()
    {
        project.ResetProject();
        project.SelectColour(7);
    }

    // The project as its file holds it, so "restored" means byte for byte.
    mason::Bytes saved() const { return encodeProject(project); }

    // The centre of a block in the area's block view. Blocks are 9 pixels apart and 32 to a row,
    // so block 33 sits at (9 + 4, 9 + 4) = (13, 13).
    static QPoint block(int index) { return {9 * (index % 32) + 4, 9 * (index / 32) + 4}; }
    // The area point of a sprite pixel in edit mode.
    QPoint pixel(int x, int y) const
    {
        const SpriteInfo info = project.GetSpriteInfo(project.selectedSprite());
        const EditZoom zoom = editZoomFor(info.width, info.height);
        // Aims at the middle of the cell, one pixel past the zoom origin. For a 16x16 sprite (cell
        // 18), pixel (1, 0) maps to (0 + 1 + 18 + 9, 0 + 1 + 9) = (28, 10).
        return {zoom.x0 + 1 + x * zoom.cell + zoom.cell / 2, zoom.y0 + 1 + y * zoom.cell + zoom.cell / 2};
    }
    // A press, moves and a release of one button in edit mode.
    void stroke(MouseButton button, std::initializer_list<QPoint> sprite)
    {
        area.setMode(AreaMode::Edit);
        // Moves carry the held button so the area sees a drag. The release is always sent at pixel
        // (0, 0).
        const Qt::MouseButton held = button == MouseButton::Left ? Qt::LeftButton
            : button == MouseButton::Right                       ? Qt::RightButton
                                                                 : Qt::MiddleButton;
        auto it = sprite.begin();
        area.buttonDown(button, pixel(it->x(), it->y()));
        for (++it; it != sprite.end(); ++it)
            area.mouseMove(pixel(it->x(), it->y()), held, Qt::NoModifier);
        area.buttonUp(button, pixel(0, 0));
    }
    void createByArea(int first, int last)
    {
        // In create mode a left press anchors the first block and the move stretches the rectangle
        // to the last one. A right press there confirms it.
        area.setMode(AreaMode::Create);
        area.buttonDown(MouseButton::Left, block(first));
        const QPoint end = block(last);
        area.mouseMove(end, Qt::NoButton, Qt::NoModifier);
        area.buttonDown(MouseButton::Right, end);
    }

    // Declaration order matters here: history and area are built from project and dialogs, and
    // members are initialised in the order they are declared.
    QTemporaryDir dir;
    SpriteProject project;
    ScriptedDialogs dialogs;
    ProjectHistory history{project};
    AreaView area{project, dialogs};
};

} // namespace

TEST_F(SpriteHistory, UndoThenRedoOfEveryStepRestoresTheProjectExactly)
{
    const QString picture = dir.filePath("import.png");
    // A 32x16 picture whose colour varies with x and y, used by the import case.
    ASSERT_TRUE(qtImage(pictureOf(32, 16, [](int x, int y) { return qRgb(8 * x, 16 * y, 200); })).save(picture));
    struct Case {
        const char *name;
        QString undoText;
        std::function<void()> setUp; // not recorded
        std::function<void()> step;
    };
    // Each case runs an unrecorded set-up and then one user step. That step must leave exactly one
    // history entry with the given undo text.
    const Case cases[] = {
        {"16-colour stroke", "Paint", [&] { project.CreateSprite(0, 33); },
         [&] {
             stroke(MouseButton::Left, {{0, 0}, {1, 0}, {2, 1}, {15, 15}});
         }},
        {"256-colour stroke with the right button", "Paint",
         [&] {
             project.setCreationDepth256(true);
             project.CreateSprite(64, 64 + 35);
         },
         [&] {
             stroke(MouseButton::Right, {{3, 3}, {4, 4}});
         }},
        {"a stroke that moves the sprite to another bank", "Paint",
         [&] {
             project.CreateSprite(0, 0);
             // The selected colour is in bank 2, while the sprite was created with colour 7
             // selected.
             project.SelectColour(0x25);
         },
         [&] {
             stroke(MouseButton::Left, {{1, 1}});
         }},
        {"create", "Create Sprite", [] {}, [&] { createByArea(2, 2 + 33); }},
        {"delete", "Delete Sprite",
         [&] {
             project.CreateSprite(0, 0);
             project.CreateSprite(5, 5);
         },
         [&] {
             const HistoryStep step(&history, "Delete Sprite");
             project.DeleteSprite();
         }},
        {"palette drag", "Palette Edit", [&] { project.SelectColour(9); },
         [&] {
             // begin and end group the 32 red changes and the blue change into one Palette Edit
             // step.
             history.begin("Palette Edit");
             for (int red = 0; red < 32; ++red)
                 project.SetSelectedRed(red);
             project.SetSelectedBlue(3);
             history.end();
         }},
        {"import over a sprite", "Import",
         [&] {
             project.CreateSprite(32, 33);
             dialogs.chooseFile(picture);
             ImportSettings settings;
             settings.startIndex = 1;
             settings.colours = 15;
             dialogs.importAnswers = {settings};
             dialogs.messageAnswers = {MessageAnswer::Yes}; // overwrite the sprite
         },
         [&] {
             // In import mode a left press at block 0 and a right-button drag to block 35 (row 1,
             // column 3) span 4 by 2 blocks, which is 32x16 pixels, the size of the picture.
             // Releasing the right button confirms the rectangle.
             area.setMode(AreaMode::SpriteImport);
             area.buttonDown(MouseButton::Left, block(0));
             area.mouseMove(block(32 + 3), Qt::RightButton, Qt::NoModifier);
             area.buttonUp(MouseButton::Right, block(32 + 3));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startProject();
        c.setUp();
        // startNew makes the set-up the baseline, so after one step and its undo, changed() must
        // be false again.
        history.startNew();
        const mason::Bytes before = saved();
        const int selectedBefore = project.selectedSprite();

        c.step();
        const mason::Bytes after = saved();
        const int selectedAfter = project.selectedSprite();
        ASSERT_NE(after, before);
        ASSERT_EQ(history.stack.count(), 1);
        EXPECT_EQ(history.stack.undoText(), c.undoText);
        EXPECT_TRUE(history.changed());
        EXPECT_FALSE(history.recording());

        history.undo();
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(project.selectedSprite(), selectedBefore);
        EXPECT_FALSE(history.changed());
        // The block map follows the table.
        SpriteProject reloaded;
        // Decoding the saved bytes into a fresh project builds its block map from scratch, and the
        // undone project's map must equal it.
        ASSERT_TRUE(decodeProject(before));
        reloaded.replaceContents(decodeProject(before)->tiles, decodeProject(before)->palette,
                                 decodeProject(before)->table);
        EXPECT_EQ(project.blockMap(), reloaded.blockMap());

        history.redo();
        EXPECT_EQ(saved(), after);
        EXPECT_EQ(project.selectedSprite(), selectedAfter);
        EXPECT_TRUE(history.changed());
    }
}

TEST_F(SpriteHistory, ClicksThatChangeNothingMakeNoStep)
{
    project.CreateSprite(0, 0);
    history.startNew();
    area.setMode(AreaMode::Select);
    area.buttonDown(MouseButton::Left, block(0));
    area.buttonUp(MouseButton::Left, block(0));
    area.leftDoubleClick(block(0)); // selects the sprite and enters edit mode
    EXPECT_EQ(history.stack.count(), 0) << "selecting is no change";
    stroke(MouseButton::Left, {{0, 0}});
    EXPECT_EQ(history.stack.count(), 1);
    // Painting a pixel with the colour it has.
    stroke(MouseButton::Left, {{0, 0}});
    EXPECT_EQ(history.stack.count(), 1);
    // The index stays at 1, so the repeated stroke neither pushed a step nor moved the undo
    // position.
    EXPECT_EQ(history.stack.index(), 1);
}

TEST_F(SpriteHistory, UndoWaitsForTheStrokeInProgress)
{
    project.CreateSprite(0, 33);
    history.startNew();
    area.setMode(AreaMode::Edit);
    area.buttonDown(MouseButton::Left, pixel(0, 0));
    area.mouseMove(pixel(5, 5), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(history.recording());
    history.undo(); // a key pressed mid-drag does nothing
    // The drag has already painted (5, 5) with the low four bits of the left button's colour,
    // since this is a 16-colour sprite.
    EXPECT_EQ(project.spritePixelIndex(0, 5, 5), project.buttonColour(0) & 15);
    area.buttonUp(MouseButton::Left, pixel(5, 5));
    EXPECT_EQ(history.stack.count(), 1);
    // One undo removes the whole stroke: the pressed pixel and the pixels reached by the drag.
    history.undo();
    EXPECT_EQ(project.spritePixelIndex(0, 5, 5), 0);
    EXPECT_EQ(project.spritePixelIndex(0, 0, 0), 0);
}

TEST_F(SpriteHistory, TheHistoryKeepsTheLast500Steps)
{
    // The counts below rely on this limit.
    ASSERT_EQ(HistoryLimit, 500);
    project.SelectColour(1);
    // Even i sets red 0 and odd i sets red 31, each as a step of its own. Steps i = 0 to 99 fall
    // off the history, and i = 99 is odd.
    for (int i = 0; i < 600; ++i) {
        const HistoryStep step(&history, "Palette Edit");
        project.SetSelectedRed(i % 2 ? 31 : 0);
    }
    EXPECT_EQ(history.stack.count(), 500);
    int undone = 0;
    while (history.stack.canUndo()) {
        history.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 500);
    // 100 edits are beyond the history: the last of them (red 31) stays.
    EXPECT_EQ(project.palette()[1] & 31, 31);
}

TEST_F(SpriteHistory, TheProjectIsUnchangedAfterSavingAndAfterUndoingBackToTheSave)
{
    project.CreateSprite(0, 0);
    history.startNew();
    EXPECT_FALSE(history.changed());
    stroke(MouseButton::Left, {{1, 1}});
    EXPECT_TRUE(history.changed());
    QString path;
    dialogs.chooseFile(dir.filePath("p.velk"));
    dialogs.messageAnswers = {MessageAnswer::Save};
    // Answering Save with a chosen file writes the project and returns true so the caller goes on.
    // It also sets path and marks the current step as clean.
    EXPECT_TRUE(saveChangesFirst(project, history, dialogs, path));
    EXPECT_EQ(path, dir.filePath("p.velk"));
    EXPECT_FALSE(history.changed());
    stroke(MouseButton::Left, {{2, 2}});
    EXPECT_TRUE(history.changed());
    history.undo();
    EXPECT_FALSE(history.changed()) << "undone back to the saved project";
    // Undoing past the saved step counts as changed again.
    history.undo();
    EXPECT_TRUE(history.changed());
}

TEST_F(SpriteHistory, AChangedProjectAsksBeforeItIsSetAsideAndEachAnswerDoesWhatItSays)
{
    const QString target = dir.filePath("answered.velk");
    struct Case {
        const char *name;
        bool changed;
        QString projectPath;
        std::optional<MessageAnswer> answer; // nothing: no question expected
        std::optional<QString> savedAs;      // the Save dialog's answer
        bool goesOn;
        bool fileWritten;
    };
    // A question appears only for a changed project. Discard goes on without writing, Cancel
    // stops, and Save writes to the chosen file. Save followed by a cancelled file dialog stops.
    const Case cases[] = {
        {"unchanged", false, "", std::nullopt, std::nullopt, true, false},
        {"discard", true, "/tmp/game.velk", MessageAnswer::Discard, std::nullopt, true, false},
        {"cancel", true, "", MessageAnswer::Cancel, std::nullopt, false, false},
        {"save", true, "/tmp/game.velk", MessageAnswer::Save, target, true, true},
        {"save, then cancel the file dialog", true, "", MessageAnswer::Save, std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        startProject();
        history.startNew();
        if (c.changed) {
            const HistoryStep step(&history, "Palette Edit");
            project.setPaletteEntry(3, 0x1234);
        }
        // The scripted answers are cleared each round so a leftover answer cannot feed the next
        // case.
        dialogs.messages.clear();
        dialogs.messageAnswers.clear();
        dialogs.fileAnswers.clear();
        if (c.answer)
            dialogs.messageAnswers.push_back(*c.answer);
        if (c.savedAs)
            dialogs.chooseFile(*c.savedAs);
        QString path = c.projectPath;
        EXPECT_EQ(saveChangesFirst(project, history, dialogs, path), c.goesOn);
        if (c.answer) {
            ASSERT_FALSE(dialogs.messages.empty());
            // A project with no path is called untitled in the question.
            const QString name = c.projectPath.isEmpty() ? QStringLiteral("untitled") : c.projectPath;
            EXPECT_EQ(dialogs.messages.front().text, "Save changes to " + name + "?");
            EXPECT_EQ(dialogs.messages.front().buttons, MessageButtons::SaveDiscardCancel);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        EXPECT_EQ(QFile::exists(target), c.fileWritten);
        // The path changes, and the history becomes clean, only when the file was written.
        EXPECT_EQ(path, c.fileWritten ? target : c.projectPath);
        EXPECT_EQ(history.changed(), c.changed && !c.fileWritten);
    }
}

TEST_F(SpriteHistory, AnExportThatWouldReplaceTheLoadedProjectIsRefused)
{
    // A project saved under the name the export gives its source file.
    project.CreateSprite(0, 0);
    // The project file gets the name the export gives its C source, hero.c.
    const QString projectFile = dir.filePath("hero.c");
    ASSERT_TRUE(saveProjectFile(project, projectFile.toStdString()));
    const mason::Bytes projectBytes = saved();
    ExportSettings settings;
    settings.name = "hero";
    settings.folder = dir.path().toStdString();
    // One settings answer for each of the two export calls below.
    dialogs.exportAnswers = {settings, settings};

    // The last argument lists the loaded project's file as an input. The export is therefore
    // refused with one File Error, and neither output file is written.
    exportCommand(project, dialogs, true, dir.path(), {projectFile});
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(mason::Bytes(bytes.begin(), bytes.end()), projectBytes);
    EXPECT_FALSE(QFile::exists(dir.filePath("hero.h")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "File Error");

    // Without the project among the inputs the same export goes ahead.
    dialogs.messages.clear();
    // Without the input list the same settings go ahead and write hero.h and hero.c.
    exportCommand(project, dialogs, true, dir.path());
    EXPECT_TRUE(QFile::exists(dir.filePath("hero.h")));
}
