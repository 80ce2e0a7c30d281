/*
 * Drives the map-properties dialog with real clicks, keystrokes and focus-loss events, then checks
 * what it shows and what it hands back. A request carries the map name, the last column and row
 * indices and whether the dialog opened for a new map or for properties. mapOfSize builds a
 * request, and kept reads the result back the way a caller would. ScriptedDialogs records each
 * message box the dialog raises, so a test can count and read them. Every size below uses 8 pixels
 * per cell, so a last index of 31 means 32 cells, shown as 256.
 */
#include "map_editor/tests/support/scriptedmapdialogs.h"
#include "map_editor/ui/mapproperties.h"

#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tilemason;

namespace {

// Any mode other than 0 opens the dialog for properties; maxX and maxY are last indices, not
// counts.
MapPropertiesRequest mapOfSize(int maxX, int maxY, int mode)
{
    return {"castle.map", static_cast<Integer>(maxX), static_cast<Integer>(maxY),
            mode == 0 ? PropertiesOpening::ByNew : PropertiesOpening::ByProperties};
}

// What the caller keeps once the dialog has closed: what OK chose, or what the
// dialog opened with after Cancel.
MapPropertiesAnswer kept(const MapProperties &dialog, const MapPropertiesRequest &request)
{
    return dialog.answer().value_or(MapPropertiesAnswer{request.mapName, request.maxX, request.maxY});
}

// Types into a box and leaves it, as tabbing to the next control does.
void typeAndLeave(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    // The focus-out is sent directly, so the dialog's leave handling, which rounds the typed size,
    // runs without depending on which widget takes focus next.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &leave);
}

// Opens the dialog, chooses "Custom" and types a width and a height.
void enterCustomSize(MapProperties &dialog, const QString &width, const QString &height)
{
    dialog.show();
    QTest::mouseClick(dialog.sizeOptions[4], Qt::LeftButton);
    typeAndLeave(dialog.customWidthBox, width);
    typeAndLeave(dialog.customHeightBox, height);
}

// The next control that Tab moves to.
QWidget *nextTabStop(QWidget *widget)
{
    // Walks the focus chain and skips widgets that take no Tab focus; if the walk comes back round
    // to the start, the widget itself is returned.
    QWidget *next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Gives the 1-based number of the checked size option, matching its sz1 to sz5 object name, or -1
// when none is checked.
int checkedOption(const MapProperties &dialog)
{
    int checked = -1;
    for (int i = 0; i < 5; ++i)
        if (dialog.sizeOptions[i]->isChecked())
            checked = checked == -1 ? i + 1 : 99; // more than one checked shows as 99
    return checked;
}

} // namespace

TEST(MapPropertiesDialog, LayoutAndNames)
{
    const MapPropertiesRequest request = mapOfSize(31, 31, 0);
    ScriptedDialogs dialogs;
    MapProperties dialog(request, dialogs);
    EXPECT_EQ(dialog.windowTitle(), "Map Properties");
    EXPECT_EQ(dialog.size(), QSize(201, 288));
    const char *captions[] = {"256x256", "512x256", "256x512", "512x512", "Custom"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dialog.sizeOptions[i]->text(), captions[i]);
        EXPECT_EQ(dialog.sizeOptions[i]->objectName(), QString("sz%1").arg(i + 1));
    }
    EXPECT_EQ(dialog.customWidthBox->geometry(), QRect(72, 144, 65, 19));
    EXPECT_EQ(dialog.okButton->geometry(), QRect(8, 264, 73, 17));
    EXPECT_TRUE(dialog.okButton->isDefault());
    // Tab runs through the name, the custom boxes, OK and Cancel, then the size options with the
    // middle two swapped: 256x256, 256x512, 512x256, 512x512, Custom.
    const QWidget *order[]
        = {dialog.nameBox,        dialog.customWidthBox, dialog.customHeightBox, dialog.okButton,
           dialog.cancelButton,   dialog.sizeOptions[0], dialog.sizeOptions[2],  dialog.sizeOptions[1],
           dialog.sizeOptions[3], dialog.sizeOptions[4]};
    // Each neighbouring pair is checked; the streamed index tells which hop failed.
    for (std::size_t i = 1; i < std::size(order); ++i)
        EXPECT_EQ(nextTabStop(const_cast<QWidget *>(order[i - 1])), order[i]) << i;
}

TEST(MapPropertiesDialog, OpeningStates)
{
    struct Case {
        int maxX, maxY, mode;
        int checked;
        bool optionsEnabled, boxesEnabled, boxesWhite;
        const char *width, *height;
    };
    // 63 x 31 is 64 x 32 cells, 512 x 256, the second preset; 36 x 24 fits no preset, so Custom is
    // checked and the boxes show 37 x 8 = 296 by 25 x 8 = 200. Properties mode still checks the
    // matching option but disables every option and box.
    const Case cases[] = {
        {31, 31, 1, 1, false, false, false, "", ""}, // Properties: only the name can change
        {63, 31, 0, 2, true, true, false, "", ""},   // New on a preset: boxes take typing but stay grey
        {63, 63, 0, 4, true, true, false, "", ""},
        {36, 24, 0, 5, true, true, true, "296", "200"}, // New on 37 x 25 cells: custom
        {36, 24, 1, 5, false, false, true, "296", "200"},
    };
    for (const Case &c : cases) {
        const MapPropertiesRequest request = mapOfSize(c.maxX, c.maxY, c.mode);
        ScriptedDialogs dialogs;
        MapProperties dialog(request, dialogs);
        const std::string where
            = std::to_string(c.maxX) + "x" + std::to_string(c.maxY) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(checkedOption(dialog), c.checked) << where;
        EXPECT_EQ(dialog.nameBox->text(), "castle.map");
        EXPECT_TRUE(dialog.nameBox->isEnabled());
        for (QRadioButton *option : dialog.sizeOptions)
            EXPECT_EQ(option->isEnabled(), c.optionsEnabled) << where;
        for (QLineEdit *box : {dialog.customWidthBox, dialog.customHeightBox}) {
            EXPECT_EQ(box->isEnabled(), c.boxesEnabled) << where;
            // customBoxIsWhite separates a box that is only enabled from one that also looks
            // editable: beside a preset in New mode the boxes are enabled but not white.
            EXPECT_EQ(dialog.customBoxIsWhite(box), c.boxesWhite) << where;
        }
        EXPECT_EQ(dialog.customWidthBox->text(), c.width) << where;
        EXPECT_EQ(dialog.customHeightBox->text(), c.height) << where;
    }
}

TEST(MapPropertiesDialog, ChoosingCustomFillsTheCurrentSizeAndAPresetGreysTheBoxes)
{
    const MapPropertiesRequest request = mapOfSize(63, 31, 0);
    ScriptedDialogs dialogs;
    MapProperties dialog(request, dialogs);
    dialog.show();
    // Choosing Custom on a 63 x 31 map fills the boxes with its pixel size, 64 x 8 = 512 by 32 x 8
    // = 256.
    QTest::mouseClick(dialog.sizeOptions[4], Qt::LeftButton);
    EXPECT_EQ(checkedOption(dialog), 5);
    EXPECT_EQ(dialog.customWidthBox->text(), "512");
    EXPECT_EQ(dialog.customHeightBox->text(), "256");
    EXPECT_TRUE(dialog.customWidthBox->isEnabled());
    EXPECT_TRUE(dialog.customBoxIsWhite(dialog.customWidthBox));

    // Option index 2 is 256x512; on OK it gives last indices 256 / 8 - 1 = 31 and 512 / 8 - 1 =
    // 63.
    QTest::mouseClick(dialog.sizeOptions[2], Qt::LeftButton);
    EXPECT_EQ(checkedOption(dialog), 3);
    for (QLineEdit *box : {dialog.customWidthBox, dialog.customHeightBox}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_FALSE(dialog.customBoxIsWhite(box));
    }
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(kept(dialog, request).maxX, 31);
    EXPECT_EQ(kept(dialog, request).maxY, 63);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(MapPropertiesDialog, CustomSizesRoundDownOnFocusLossAndSetTheLastIndices)
{
    struct Case {
        const char *width, *height, *shownWidth, *shownHeight;
        int maxX, maxY;
    };
    // Leaving a box rounds its number down to a multiple of 8, and the last index is that divided
    // by 8, minus 1: 300 shows 296 and gives 36; 12 and 12.9 both show 8 and give 0; 8184 stays
    // and gives 1022.
    const Case cases[] = {
        {"300", "200", "296", "200", 36, 24},
        {"12", "12.9", "8", "8", 0, 0},
        {"100", "8184", "96", "8184", 11, 1022},
    };
    for (const Case &c : cases) {
        const MapPropertiesRequest request = mapOfSize(31, 31, 0);
        ScriptedDialogs dialogs;
        MapProperties dialog(request, dialogs);
        enterCustomSize(dialog, c.width, c.height);
        EXPECT_EQ(dialog.customWidthBox->text(), c.shownWidth);
        EXPECT_EQ(dialog.customHeightBox->text(), c.shownHeight);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_EQ(kept(dialog, request).maxX, c.maxX) << c.width;
        EXPECT_EQ(kept(dialog, request).maxY, c.maxY) << c.height;
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST(MapPropertiesDialog, InvalidCustomSizeIsReportedOnceKeepsTheSizeAndTakesTheName)
{
    struct Case {
        const char *width, *height, *message;
    };
    // Only the first failure is reported and the width is checked first, so "abc" with "xyz" gives
    // only the width message; 4 is less than one 8-pixel row.
    const Case cases[] = {
        {"abc", "200", "Invalid map width."}, {"abc", "xyz", "Invalid map width."},
        {"296", "", "Invalid map height."},   {"100000", "200", "Invalid map width."}, // beyond the grid limit
        {"296", "4", "Invalid map height."},                                           // no row at all
    };
    for (const Case &c : cases) {
        const MapPropertiesRequest request = mapOfSize(63, 31, 0);
        ScriptedDialogs dialogs;
        MapProperties dialog(request, dialogs);
        enterCustomSize(dialog, c.width, c.height);
        // The rename comes after the bad size, so the test shows the name is still taken while the
        // size falls back.
        dialog.nameBox->setText("renamed");
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.width << "/" << c.height;
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].title, "tilemason");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::Ok);
        // The dialog closes anyway, keeping the request's 63 x 31 and the new name.
        EXPECT_EQ(kept(dialog, request).maxX, 63);
        EXPECT_EQ(kept(dialog, request).maxY, 31);
        EXPECT_EQ(kept(dialog, request).mapName, "renamed");
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(MapPropertiesDialog, TypingBesideAPresetHasNoEffect)
{
    const MapPropertiesRequest request = mapOfSize(31, 31, 0);
    ScriptedDialogs dialogs;
    MapProperties dialog(request, dialogs);
    dialog.show();
    // In New mode the boxes accept typing beside a preset, but the preset decides the size and the
    // text is never checked, so "abc" raises nothing.
    typeAndLeave(dialog.customWidthBox, "abc");
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(kept(dialog, request).maxX, 31);
}

TEST(MapPropertiesDialog, PropertiesModeKeepsTheSizeAndRenames)
{
    const MapPropertiesRequest request = mapOfSize(31, 31, 1);
    ScriptedDialogs dialogs;
    MapProperties dialog(request, dialogs);
    dialog.show();
    // In Properties mode only the name box is enabled, so a rename is the only change OK can
    // carry.
    dialog.nameBox->setText("town.map");
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    EXPECT_EQ(kept(dialog, request).maxX, 31);
    EXPECT_EQ(kept(dialog, request).maxY, 31);
    EXPECT_EQ(kept(dialog, request).mapName, "town.map");
}

TEST(MapPropertiesDialog, EnterIsOkAndEscapeOrCancelDiscardEverything)
{
    enum class Close { Enter, Escape, CancelButton, CloseBox };
    struct Case {
        Close how;
        bool applied;
    };
    // Enter reaches the default OK button even from the name box; every other way out discards
    // both the rename and the 512x512 choice (option index 3, last indices 63 x 63).
    const Case cases[]
        = {{Close::Enter, true}, {Close::Escape, false}, {Close::CancelButton, false}, {Close::CloseBox, false}};
    for (const Case &c : cases) {
        const MapPropertiesRequest request = mapOfSize(31, 31, 0);
        ScriptedDialogs dialogs;
        MapProperties dialog(request, dialogs);
        dialog.show();
        QTest::mouseClick(dialog.sizeOptions[3], Qt::LeftButton);
        dialog.nameBox->setText("other");
        dialog.nameBox->setFocus();
        switch (c.how) {
        case Close::Enter: QTest::keyClick(dialog.nameBox, Qt::Key_Return); break;
        case Close::Escape: QTest::keyClick(dialog.nameBox, Qt::Key_Escape); break;
        case Close::CancelButton: QTest::mouseClick(dialog.cancelButton, Qt::LeftButton); break;
        case Close::CloseBox: dialog.close(); break;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(kept(dialog, request).mapName, c.applied ? "other" : "castle.map");
        EXPECT_EQ(kept(dialog, request).maxX, c.applied ? 63 : 31);
        EXPECT_EQ(kept(dialog, request).maxY, c.applied ? 63 : 31);
    }
}
