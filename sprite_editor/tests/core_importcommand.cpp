/*
 * Checks the interactive import command and the preview placement helpers it uses. ScriptedDialogs
 * stands in for the user: it takes queued answers for the file and settings dialogs and keeps
 * every request and message, which the tests then inspect. A successful run is compared with the
 * core importPicture on a fresh project, so the command is shown to add nothing of its own. The
 * refusal cases show that cancels, unreadable files and bad rectangles leave the tile store and
 * palette as they were.
 */
#include "sprite_editor/core/importcommand.h"
#include "sprite_editor/core/importsettings.h"
#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"

#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/support/testpictures.h"
#include "sprite_editor/tests/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace spritemason;

namespace {

// Each colour channel repeats every 32 pixels, so x = 33 gives red 8 again. Blue is fixed at 120,
// and red and green step by 8 from 0 to 248.
mason::Image gradient(int width, int height)
{
    return pictureOf(width, height, [](int x, int y) { return qRgb(8 * (x % 32), 8 * (y % 32), 120); });
}

} // namespace

TEST(ImportPreviewPlacement, CentresWhatFitsAndPansWhatDoesNot)
{
    // rendering is the picture's drawn size, pan is the requested drag, clamped is the pan after
    // clampPreviewPan, and origin is where previewOrigin puts the rendering's top-left corner.
    struct Case {
        QSize rendering;
        QPoint pan;
        QPoint clamped;
        QPoint origin;
    };
    const QSize control(200, 200);
    // A rendering that fits is centred, e.g. 16x8 in 200x200 gives ((200-16)/2, (200-8)/2) = (92,
    // 96), and its pan is forced to 0. On an axis that is too big, the pan is clamped to
    // 0..size-200 and the origin is the negated pan, e.g. 256 wide allows 0..56, so a pan of 100
    // becomes 56 with origin -56.
    const Case cases[] = {
        {{16, 8}, {0, 0}, {0, 0}, {92, 96}},
        {{16, 8}, {30, 30}, {0, 0}, {92, 96}}, // a drag cannot move what fits
        {{200, 200}, {5, 5}, {0, 0}, {0, 0}},  // exactly the control's size
        {{256, 256}, {40, 30}, {40, 30}, {-40, -30}},
        {{256, 256}, {100, -5}, {56, 0}, {-56, 0}}, // the last column and the first row reachable
        {{256, 201}, {56, 1}, {56, 1}, {-56, -1}},
        {{256, 8}, {20, 20}, {20, 0}, {-20, 96}}, // each axis on its own
        {{128, 256}, {9, 300}, {0, 56}, {36, -56}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clampPreviewPan(c.rendering, control, c.pan), c.clamped)
            << c.rendering.width() << "x" << c.rendering.height();
        EXPECT_EQ(previewOrigin(c.rendering, control, c.pan), c.origin)
            << c.rendering.width() << "x" << c.rendering.height();
    }
}

// Each test gets a fresh temporary directory for picture files, an empty project and an unscripted
// set of dialogs.
class ImportCommandTest : public ::testing::Test {
protected:
    // ASSERT here stops the test when the temporary directory could not be made, so no later save
    // lands elsewhere.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Saves the image under name in the temporary directory and returns the path. Qt picks the
    // format from the suffix, and a failed save is reported while the path is still returned.
    QString picture(const mason::Image &image, const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(qtImage(image).save(path));
        return path;
    }

    QTemporaryDir dir;
    SpriteProject project;
    ScriptedDialogs dialogs;
};

TEST_F(ImportCommandTest, AsksForTheFileThenTheSettingsThenWrites)
{
    const mason::Image image = gradient(48, 40);
    dialogs.fileAnswers = {picture(image, "g.bmp")};
    ImportSettings chosen;
    chosen.mode = PlacementMode::Scale;
    chosen.startIndex = 2;
    chosen.colours = 9;
    dialogs.importAnswers = {chosen};

    // The rectangle runs from block 66 (row 2, column 2) to block 101 (row 3, column 5) of the
    // 32-wide grid. That is 4x2 blocks, so the settings dialog is offered a 32x16 area.
    const auto outcome = importCommand(project, dialogs, {66, 101}, false);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // The file dialog starts in the home directory and offers as many filters as
    // pictureFileRequest.
    EXPECT_EQ(dialogs.fileRequests[0].request.startDirectory, QDir::homePath());
    EXPECT_EQ(dialogs.fileRequests[0].request.filters.size(), pictureFileRequest().filters.size());
    ASSERT_EQ(dialogs.importRequests.size(), 1u);
    EXPECT_EQ(dialogs.importRequests[0].area, QSize(32, 16));
    EXPECT_EQ(dialogs.importRequests[0].picture.width, 48);
    EXPECT_EQ(dialogs.importRequests[0].picture.height, 40);
    // BMP keeps every pixel, so the picture handed to the settings dialog must equal the gradient
    // exactly.
    EXPECT_TRUE(samePixels(dialogs.importRequests[0].picture, image));
    EXPECT_TRUE(dialogs.messages.empty());

    // The same as the core's import with the chosen settings.
    SpriteProject reference;
    // The reference import runs on a fresh project with the same rectangle, depth and chosen
    // settings. Equal written entries, tiles and palette show that the command's result is exactly
    // the core import.
    const auto expected = importPicture(reference, *makeImportRequest(66, 101, false), image, chosen);
    ASSERT_TRUE(expected);
    EXPECT_EQ(outcome->written.entries, expected->written.entries);
    EXPECT_EQ(tilesOf(project), tilesOf(reference));
    EXPECT_EQ(project.palette(), reference.palette());
}

TEST_F(ImportCommandTest, CancelsFaultsAndRefusedRectanglesWriteNothing)
{
    // The sprite at block 0 gives the "other depth" case something to overlap.
    project.CreateSprite(0, 0); // a 16-colour sprite at block 0
    // Snapshots taken once; every case below must leave both unchanged.
    const mason::Bytes tiles = tilesOf(project);
    const auto palette = project.palette();
    const QString good = picture(gradient(8, 8), "g.png");
    const QString text = dir.filePath("notes.txt");
    ASSERT_TRUE(writeAll(text, "plain text\n"));

    struct Case {
        const char *what;
        AreaRectangle rectangle;
        bool depth256;
        std::optional<QString> file;
        bool asksForFile;
        bool asksForSettings;
        const char *message; // title, or nullptr for none
    };
    // The first four cases get past the rectangle check and fail at or after a dialog. The last
    // three fail the rectangle check before any dialog: {3, 3} in 256 colours is half a block
    // pair, {0, 1} overlaps the 16-colour sprite, and -1 leaves a corner unset.
    const Case cases[] = {
        {"file dialog cancelled", {2, 2}, false, std::nullopt, true, false, nullptr},
        {"settings cancelled", {2, 2}, false, good, true, true, nullptr},
        {"text file", {2, 2}, false, text, true, false, "File Format Error"},
        {"missing file", {2, 2}, false, dir.filePath("missing.gif"), true, false, "File Error"},
        {"half a block pair", {3, 3}, true, good, false, false, nullptr},
        {"over a sprite of the other depth", {0, 1}, true, good, false, false, nullptr},
        {"a corner unset", {2, -1}, false, good, false, false, nullptr},
    };
    for (const Case &c : cases) {
        // A fresh dialogs object per case keeps request counts apart. No settings answer is
        // queued, and the "settings cancelled" case expects that to end the command with nothing
        // written and no message.
        ScriptedDialogs asked;
        asked.fileAnswers = {c.file};
        // The project's creation depth is made to match the case, so these refusals never come
        // from a depth mismatch; that mismatch is checked after the loop.
        project.setCreationDepth256(c.depth256);
        EXPECT_FALSE(importCommand(project, asked, c.rectangle, c.depth256)) << c.what;
        EXPECT_EQ(asked.fileRequests.size(), c.asksForFile ? 1u : 0u) << c.what;
        EXPECT_EQ(asked.importRequests.size(), c.asksForSettings ? 1u : 0u) << c.what;
        ASSERT_EQ(asked.messages.size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(asked.messages[0].title, c.message) << c.what;
        }
        EXPECT_EQ(tilesOf(project), tiles) << c.what;
        EXPECT_EQ(project.palette(), palette) << c.what;
    }

    // A depth that is not the project's creation depth imports nothing.
    project.setCreationDepth256(false);
    dialogs.fileAnswers = {good};
    dialogs.importAnswers = {ImportSettings{}};
    // The project works in 16 colours but the call asks for 256, so the command stops before the
    // file dialog even though answers are queued.
    EXPECT_FALSE(importCommand(project, dialogs, {2, 3}, true));
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_EQ(tilesOf(project), tiles);
}
