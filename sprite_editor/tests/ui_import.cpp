/*
 * Exercises the import settings dialog and the window's sprite import. The dialog tests build
 * CImportSettingsDlg from a request, drive its edits and arrow pairs with simulated keys and
 * clicks, and check that the preview renders lazily: a paint or an ensureRendered call renders,
 * and any accepted change marks it stale. renderedWith checks the preview against renderImport
 * called directly with the dialog's state. The flow tests confirm a rectangle in the window and
 * answer the file and settings requests through ScriptedDialogs, either from queues or by driving
 * the real dialog from the importDialog callback, then compare the written tiles and palette.
 */
#include "sprite_editor/tests/support/scriptedspritedialogs.h"
#include "sprite_editor/tests/support/testpictures.h"
#include "sprite_editor/tests/testfiles.h"
#include "testsupport/mouseevents.h"

#include "sprite_editor/core/importcommand.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/ui/importdlg.h"
#include "sprite_editor/ui/spritedialogs.h"
#include "sprite_editor/ui/spritedlg.h"
#include "sprite_editor/ui/spritewidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace spritemason;
using namespace mason::testing;

namespace {

// Every pixel a colour of its own (no pure black), 128 colours in 15 bits.
mason::Image coordinatePicture(int width, int height)
{
    // Red takes 16 values over x % 16 and green 8 values over y % 8, from 8 to 128 in steps of 8.
    // Each step is one unit in 5 bits, so all 128 pairs stay distinct, and the +8 keeps every
    // channel above zero.
    return pictureOf(width, height, [](int x, int y) { return qRgb(8 * (x % 16) + 8, 8 * (y % 8) + 8, 100); });
}

// Twenty far-apart colours, each in a column band of its own.
mason::Image twentyColours(int width, int height)
{
    return pictureOf(width, height, [width](int x, int) {
        // Band index 0..19: with width 40, each band is two columns wide.
        const int i = x * 20 / width;
        // Five reds by four greens, with a blue that falls band by band, give twenty different
        // colours.
        return qRgb(40 + 40 * (i % 5), 24 + 48 * (i / 5), 200 - 8 * i);
    });
}

// Whether the preview shows the rendering with this colour count.
bool renderedWith(CImportSettingsDlg &dialog, int colours)
{
    // A failed render counts as a mismatch.
    if (!dialog.preview()->ensureRendered())
        return false;
    const ImportSettingsState &state = dialog.state();
    // The reference renders the same picture at the dialog's area size and settings, but with the
    // colour count given, so a preview still rendered with an older count fails the comparison.
    const ImportRendering expected = renderImport(
        dialog.preview()->picture(), {state.area().width(), state.area().height()}, state.settings(), colours);
    return dialog.preview()->rendering().reduction.colours == expected.reduction.colours
        && dialog.preview()->rendering().pixels == expected.pixels;
}

ImportDialogRequest request(const mason::Image &picture, QSize area, bool depth256 = false)
{
    return {picture, area, depth256};
}

// Replaces the edit's text by typing, as the user does.
void type(QLineEdit *edit, const QString &text)
{
    // Typing over the selection replaces the whole text; an empty text needs a Backspace, because
    // keyClicks of nothing types nothing.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void clickButton(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

QImage shown(QWidget *w)
{
    // Grabbing paints the widget, which renders the preview; RGB32 makes the pixels comparable
    // with qRgb values.
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The 16-colour pixel value stored at area pixel (x, y).
int areaPixel16(const SpriteProject &project, int x, int y)
{
    // GridSide blocks make one row of the area; within a block, each 8-pixel row takes 4 bytes,
    // two pixels to a byte.
    const int block = (y / 8) * GridSide + x / 8;
    const int byte = project.tileStore()[static_cast<std::size_t>(block * BlockBytes + (y % 8) * 4 + (x % 8) / 2)];
    // Even x is the low nibble and odd x the high: (3, 9) reads byte 1 * 4 + 1 = 5 of the block
    // below block 0, high nibble.
    return x % 2 ? byte >> 4 : byte & 15;
}

} // namespace

TEST(ImportSettingsDialog, OpensAsInitialisedAndLabelsFollowTheRendering)
{
    // Both depths start with the same layout; only the largest index differs, 15 or 255.
    for (const bool depth256 : {false, true}) {
        CImportSettingsDlg dialog(request(coordinatePicture(40, 30), {16, 8}, depth256));
        const QString largest = depth256 ? "255" : "15";
        EXPECT_EQ(dialog.areaSizeLabel()->text(), "Import Area Size: 16x8");
        EXPECT_EQ(dialog.imageSizeLabel()->text(), "Image Size: unknown");
        EXPECT_EQ(dialog.imageColoursLabel()->text(), "Image colours: unknown");
        EXPECT_TRUE(dialog.cropButton()->isChecked());
        EXPECT_FALSE(dialog.scaleButton()->isChecked());
        EXPECT_FALSE(dialog.keepAspectBox()->isEnabled());
        EXPECT_EQ(dialog.xEdit()->text(), "0");
        EXPECT_EQ(dialog.yEdit()->text(), "0");
        // Before the first render the picture's size is unknown, so both offset ranges are 0..0.
        EXPECT_EQ(dialog.xSpin()->range(), (SpinRange{0, 0}));
        EXPECT_EQ(dialog.ySpin()->range(), (SpinRange{0, 0}));
        EXPECT_EQ(dialog.startEdit()->text(), "1");
        EXPECT_EQ(dialog.startSpin()->range(), (SpinRange{1, largest.toInt()}));
        EXPECT_EQ(dialog.coloursEdit()->text(), largest);
        EXPECT_EQ(dialog.coloursSpin()->range(), (SpinRange{1, largest.toInt()}));
        // Nothing renders until the preview is painted or asked to render.
        EXPECT_FALSE(dialog.preview()->isRendered());

        // The first paint renders: the labels and the crop ranges follow.
        shown(dialog.preview());
        EXPECT_TRUE(dialog.preview()->isRendered());
        EXPECT_EQ(dialog.imageSizeLabel()->text(), "Image Size: 40x30");
        EXPECT_EQ(dialog.imageColoursLabel()->text(), "Image colours: 128");
        // The crop ranges are the picture less the area: 40 - 16 = 24 and 30 - 8 = 22.
        EXPECT_EQ(dialog.xSpin()->range(), (SpinRange{0, 24}));
        EXPECT_EQ(dialog.ySpin()->range(), (SpinRange{0, 22}));
        EXPECT_TRUE(dialog.xEdit()->isEnabled());
        EXPECT_TRUE(dialog.ySpin()->isEnabled());
    }

    // A picture smaller than the area gives ranges of 0..0 and the colours of
    // the placed area only.
    CImportSettingsDlg small(request(twentyColours(20, 4), {64, 32}));
    small.preview()->ensureRendered();
    EXPECT_EQ(small.imageSizeLabel()->text(), "Image Size: 20x4");
    // All twenty bands lie within the area placed at 0, 0, so all are counted.
    EXPECT_EQ(small.imageColoursLabel()->text(), "Image colours: 20");
    EXPECT_EQ(small.xSpin()->range(), (SpinRange{0, 0}));
    EXPECT_EQ(small.ySpin()->range(), (SpinRange{0, 0}));
}

TEST(ImportSettingsDialog, EveryControlHasItsCaptionAndPlace)
{
    CImportSettingsDlg dialog(request(coordinatePicture(8, 8), {8, 8}));
    QStringList titles;
    for (const QGroupBox *box : dialog.findChildren<QGroupBox *>())
        titles << box->title();
    // Sorted, so the order of findChildren does not matter.
    titles.sort();
    EXPECT_EQ(
        titles,
        (QStringList{"Image to Import from", "Import into Area", "Import mode", "Offset", "Palette use parameters"}));
    EXPECT_EQ(dialog.cropButton()->text(), "Crop");
    EXPECT_EQ(dialog.scaleButton()->text(), "Scale");
    EXPECT_EQ(dialog.keepAspectBox()->text(), "Keep aspect ratio");
    EXPECT_EQ(dialog.findChild<QPushButton *>("importButton")->text(), "Import");
    EXPECT_EQ(dialog.findChild<QPushButton *>("cancelButton")->text(), "Cancel");
    EXPECT_TRUE(dialog.findChild<QPushButton *>("importButton")->isDefault());

    // Every control inside the dialog, every arrow pair beside its edit, and
    // each control inside its frame.
    const QRect client = dialog.rect();
    // Direct children only: nested controls are checked against their frames below.
    for (const QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(client.contains(child->geometry())) << qPrintable(child->objectName());
    const std::pair<QLineEdit *, CSpinArrows *> pairs[] = {{dialog.startEdit(), dialog.startSpin()},
                                                           {dialog.coloursEdit(), dialog.coloursSpin()},
                                                           {dialog.xEdit(), dialog.xSpin()},
                                                           {dialog.yEdit(), dialog.ySpin()}};
    for (const auto &[edit, spin] : pairs) {
        // QRect::right() is the last column, so right() + 1 means the arrows touch the edit.
        EXPECT_EQ(spin->geometry().left(), edit->geometry().right() + 1) << qPrintable(edit->objectName());
        EXPECT_EQ(spin->geometry().top(), edit->geometry().top());
    }
    const auto frame = [&](const char *name) { return dialog.findChild<QGroupBox *>(name)->geometry(); };
    EXPECT_TRUE(frame("areaFrame").contains(dialog.areaSizeLabel()->geometry()));
    EXPECT_TRUE(frame("imageFrame").contains(dialog.preview()->geometry()));
    EXPECT_TRUE(frame("imageFrame").contains(dialog.imageColoursLabel()->geometry()));
    EXPECT_TRUE(frame("paletteFrame").contains(dialog.coloursSpin()->geometry()));
    EXPECT_TRUE(frame("modeFrame").contains(dialog.keepAspectBox()->geometry()));
    EXPECT_TRUE(frame("offsetFrame").contains(dialog.ySpin()->geometry()));
}

TEST(ImportSettingsDialog, CropAndScaleEnableTheirControlsAndRenderAgain)
{
    // A 64 x 32 area and a picture four times wider than high.
    CImportSettingsDlg dialog(request(twentyColours(128, 32), {64, 32}));
    dialog.show();
    dialog.preview()->ensureRendered();

    dialog.scaleButton()->click();
    // Switching the mode marks the preview stale; the crop offsets are unused while scaling and
    // get disabled.
    EXPECT_FALSE(dialog.preview()->isRendered()) << "Scale renders again";
    EXPECT_TRUE(dialog.scaleButton()->isChecked());
    EXPECT_TRUE(dialog.keepAspectBox()->isEnabled());
    for (QWidget *offset :
         std::initializer_list<QWidget *>{dialog.xEdit(), dialog.xSpin(), dialog.yEdit(), dialog.ySpin()})
        EXPECT_FALSE(offset->isEnabled()) << qPrintable(offset->objectName());
    dialog.preview()->ensureRendered();
    // Pixel (0, 31), in the area's last row, is drawn: the stretched picture fills all 32 rows.
    EXPECT_NE(dialog.preview()->rendering().pixels[31 * 64], TransparentSlot) << "stretched over the whole area";

    dialog.keepAspectBox()->click();
    EXPECT_TRUE(dialog.keepAspectBox()->isChecked());
    ASSERT_TRUE(dialog.preview()->ensureRendered());
    const ImportRendering &kept = dialog.preview()->rendering();
    // 64 x 16 drawn, the lower part transparent.
    EXPECT_NE(kept.pixels[15 * 64 + 63], TransparentSlot);
    EXPECT_EQ(kept.pixels[16 * 64], TransparentSlot);
    EXPECT_EQ(kept.pixels[31 * 64 + 63], TransparentSlot);

    dialog.cropButton()->click();
    EXPECT_FALSE(dialog.preview()->isRendered()) << "Crop renders again";
    EXPECT_FALSE(dialog.keepAspectBox()->isEnabled());
    for (QWidget *offset :
         std::initializer_list<QWidget *>{dialog.xEdit(), dialog.xSpin(), dialog.yEdit(), dialog.ySpin()})
        EXPECT_TRUE(offset->isEnabled()) << qPrintable(offset->objectName());
    dialog.preview()->ensureRendered();
    EXPECT_EQ(dialog.state().settings().mode, PlacementMode::Crop);
    // Back in Crop, x may move 128 - 64 = 64 columns; the height fits exactly, so y stays 0..0.
    EXPECT_EQ(dialog.xSpin()->range(), (SpinRange{0, 64}));
    EXPECT_EQ(dialog.ySpin()->range(), (SpinRange{0, 0}));
}

TEST(ImportSettingsDialog, TypedAndSpunValuesAreClampedIntoTheirRanges)
{
    CImportSettingsDlg dialog(request(coordinatePicture(40, 30), {16, 8}));
    dialog.show();
    dialog.preview()->ensureRendered();

    // Start index 20 in 16 colours: start 15, one colour.
    type(dialog.startEdit(), "20");
    // The start is clamped to 15, the largest 16-colour index, which leaves a count range of 1..16
    // - 15.
    EXPECT_EQ(dialog.startEdit()->text(), "15");
    EXPECT_EQ(dialog.startSpin()->value(), 15);
    EXPECT_EQ(dialog.coloursEdit()->text(), "1");
    EXPECT_EQ(dialog.coloursSpin()->range(), (SpinRange{1, 1}));
    EXPECT_FALSE(dialog.preview()->isRendered()) << "the count changed";
    dialog.preview()->ensureRendered();
    EXPECT_EQ(dialog.preview()->rendering().reduction.colours.size(), 1u);

    // The start arrow down widens the count's range; the count stays.
    clickButton(dialog.startSpin()->downArrow());
    EXPECT_EQ(dialog.startEdit()->text(), "14");
    // From start 14, 16 - 14 = 2 colours fit.
    EXPECT_EQ(dialog.coloursSpin()->range(), (SpinRange{1, 2}));
    EXPECT_EQ(dialog.coloursEdit()->text(), "1");
    // Not a number, or a negative start, counts as 1; a text that is not a
    // number stays while the user types and turns into the value when the
    // edit is left.
    type(dialog.startEdit(), "x");
    EXPECT_EQ(dialog.startEdit()->text(), "x");
    // The state already reads the unparsed text as 1, so the count range is 1..15 while the edit
    // still shows x.
    EXPECT_EQ(dialog.state().startIndex(), 1);
    EXPECT_EQ(dialog.coloursSpin()->range(), (SpinRange{1, 15}));
    // Return leaves the edit, which writes the value back.
    QTest::keyClick(dialog.startEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.startEdit()->text(), "1");
    type(dialog.startEdit(), "-7");
    EXPECT_EQ(dialog.state().startIndex(), 1);
    EXPECT_EQ(dialog.startEdit()->text(), "1");
    type(dialog.startEdit(), "99999999999999");
    EXPECT_EQ(dialog.startEdit()->text(), "15") << "a long number is too large, not zero";
    type(dialog.startEdit(), "4");
    // Start 4 leaves 16 - 4 = 12 slots.
    EXPECT_EQ(dialog.coloursSpin()->range(), (SpinRange{1, 12}));

    // Colours typed past the range are clamped; every accepted count renders.
    type(dialog.coloursEdit(), "40");
    EXPECT_EQ(dialog.coloursEdit()->text(), "12");
    EXPECT_EQ(dialog.coloursSpin()->value(), 12);
    // A clamped count is rendered with the clamped value.
    EXPECT_TRUE(renderedWith(dialog, 12));
    clickButton(dialog.coloursSpin()->downArrow());
    EXPECT_EQ(dialog.coloursEdit()->text(), "11");
    EXPECT_FALSE(dialog.preview()->isRendered());
    EXPECT_TRUE(renderedWith(dialog, 11));
    clickButton(dialog.coloursSpin()->upArrow());
    clickButton(dialog.coloursSpin()->upArrow());
    EXPECT_EQ(dialog.coloursEdit()->text(), "12") << "the arrows stop at the range's end";

    // An emptied edit waits for the next number and shows the value when left.
    type(dialog.coloursEdit(), "");
    EXPECT_EQ(dialog.coloursEdit()->text(), "");
    // The emptied edit counts as 1 for the state.
    EXPECT_EQ(dialog.state().colours(), 1);
    QTest::keyClick(dialog.coloursEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.coloursEdit()->text(), "1");

    // Offsets: typed past the range, spun, and the Up key in the edit.
    type(dialog.xEdit(), "30");
    // x is clamped to 40 - 16 = 24.
    EXPECT_EQ(dialog.xEdit()->text(), "24");
    EXPECT_EQ(dialog.xSpin()->value(), 24);
    clickButton(dialog.ySpin()->upArrow());
    QTest::keyClick(dialog.yEdit(), Qt::Key_Up);
    // One arrow click and one Up key each add 1 to y.
    EXPECT_EQ(dialog.yEdit()->text(), "2");
    EXPECT_FALSE(dialog.preview()->isRendered());
    dialog.preview()->ensureRendered();
    ImportSettings expected;
    expected.offsetX = 24;
    // The count is 1 from the emptied edit; the other expected settings keep their defaults.
    expected.offsetY = 2;
    EXPECT_TRUE(samePixels(dialog.preview()->rendering().preview,
                           renderImport(coordinatePicture(40, 30), {16, 8}, expected, 1).preview));

    clickButton(dialog.findChild<QPushButton *>("importButton"));
    // Import accepts and stores the settings built from the state: the start 4 and the count 1 set
    // above.
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer()->startIndex, 4);
    EXPECT_EQ(dialog.answer()->colours, 1);
    EXPECT_EQ(dialog.answer()->offsetX, 24);
    EXPECT_EQ(dialog.answer()->offsetY, 2);
    EXPECT_EQ(dialog.answer()->mode, PlacementMode::Crop);
}

TEST(ImportSettingsDialog, EveryAcceptedCountRendersAgain)
{
    // Twelve colours in every 16 x 8 window: 12 slots list them all, 11 need
    // the radius loop, so the two renderings differ.
    const mason::Image picture = pictureOf(16, 8, [](int x, int y) {
        // Index (x + 2y) % 12: sixteen columns run through all twelve colours in every row.
        const int i = (x + 2 * y) % 12;
        // Four reds by three greens, all distinct.
        return qRgb(40 + 40 * (i % 4), 40 + 60 * (i / 4), 200);
    });
    CImportSettingsDlg dialog(request(picture, {16, 8}));
    dialog.show();
    // The default count of 15 covers all twelve colours, so each gets its own slot.
    EXPECT_TRUE(renderedWith(dialog, 15));
    EXPECT_EQ(dialog.imageColoursLabel()->text(), "Image colours: 12");
    EXPECT_EQ(dialog.preview()->rendering().reduction.colours.size(), 12u);
    type(dialog.coloursEdit(), "11");
    EXPECT_FALSE(dialog.preview()->isRendered()) << "a typed count renders again";
    EXPECT_TRUE(renderedWith(dialog, 11));
    const std::vector<std::uint16_t> eleven = dialog.preview()->rendering().reduction.colours;
    clickButton(dialog.coloursSpin()->upArrow());
    EXPECT_TRUE(renderedWith(dialog, 12));
    // Twelve slots list the colours, while eleven go through the radius loop, so the two colour
    // lists differ.
    EXPECT_NE(dialog.preview()->rendering().reduction.colours, eleven);
    // A start index that lowers the count renders with the lower count.
    type(dialog.startEdit(), "6");
    // Start 6 leaves 16 - 6 = 10 slots, so the count of 12 drops to 10.
    EXPECT_EQ(dialog.coloursEdit()->text(), "10");
    EXPECT_TRUE(renderedWith(dialog, 10));
    clickButton(dialog.findChild<QPushButton *>("importButton"));
    ASSERT_TRUE(dialog.answer());
    EXPECT_EQ(dialog.answer()->colours, 10);
    EXPECT_EQ(dialog.answer()->startIndex, 6);
}

TEST(ImportSettingsDialog, CancelAnswersNothing)
{
    CImportSettingsDlg dialog(request(coordinatePicture(8, 8), {8, 8}));
    dialog.show();
    type(dialog.startEdit(), "5");
    clickButton(dialog.findChild<QPushButton *>("cancelButton"));
    // Cancel rejects and leaves no answer, whatever was typed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.answer());
}

TEST(ImportSettingsDialog, PreviewCentresPansAndShowsNoImage)
{
    // No picture: grey with the text in orange.
    {
        CImportSettingsDlg dialog(request(mason::Image(), {16, 8}));
        const QImage empty = shown(dialog.preview());
        EXPECT_FALSE(dialog.preview()->isRendered());
        EXPECT_EQ(empty.pixel(2, 2), qRgb(0x80, 0x80, 0x80));
        bool text = false;
        // Scans a band of the control for any pixel in the orange text colour.
        for (int y = 15; y < 30 && !text; ++y)
            for (int x = 7; x < 120 && !text; ++x)
                text = empty.pixel(x, y) == qRgb(0xFF, 0x80, 0x40);
        EXPECT_TRUE(text) << "\"No Image selected\" is written";
        EXPECT_EQ(dialog.imageSizeLabel()->text(), "Image Size: unknown");
    }

    // A small rendering is centred on the green background.
    {
        CImportSettingsDlg dialog(request(coordinatePicture(40, 30), {16, 8}));
        const QImage centred = shown(dialog.preview());
        const mason::Image &rendering = dialog.preview()->rendering().preview;
        const QSize control = dialog.preview()->size();
        // A 16 x 8 rendering at the centre: the origin is half the spare width and half the spare
        // height.
        const QPoint origin((control.width() - 16) / 2, (control.height() - 8) / 2);
        EXPECT_EQ(centred.pixel(0, 0), qRgb(0x30, 0x80, 0x30));
        EXPECT_EQ(centred.pixel(origin), rendering.pixel(0, 0));
        EXPECT_EQ(centred.pixel(origin + QPoint(15, 7)), rendering.pixel(15, 7));
        // (16, 8) lies just past the rendering's corner, on the background.
        EXPECT_EQ(centred.pixel(origin + QPoint(16, 8)), qRgb(0x30, 0x80, 0x30));
        // A drag does not move a rendering that fits.
        send(dialog.preview(), QEvent::MouseButtonPress, {50, 50}, Qt::LeftButton, Qt::LeftButton);
        send(dialog.preview(), QEvent::MouseMove, {10, 10}, Qt::NoButton, Qt::LeftButton);
        // A rendering that fits leaves the pan at 0, 0.
        EXPECT_EQ(dialog.preview()->pan(), QPoint(0, 0));
    }

    // The largest 16-colour area is larger than the control: dragging with
    // any button pans, within the rendering.
    CImportSettingsDlg dialog(request(coordinatePicture(256, 256), {256, 256}));
    QWidget *preview = dialog.preview();
    const QSize control = preview->size();
    ASSERT_LT(control.width(), 256);
    ASSERT_LT(control.height(), 256);
    shown(preview);
    const mason::Image &rendering = dialog.preview()->rendering().preview;
    send(preview, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    send(preview, QEvent::MouseMove, {60, 70}, Qt::NoButton, Qt::RightButton);
    // The pan follows the drag: the press at (100, 100) less the move to (60, 70) gives (40, 30).
    EXPECT_EQ(dialog.preview()->pan(), QPoint(40, 30));
    EXPECT_EQ(shown(preview).pixel(0, 0), rendering.pixel(40, 30));
    send(preview, QEvent::MouseMove, {-400, 900}, Qt::NoButton, Qt::RightButton);
    // Moving to (-400, 900) would pan 500 right and 800 up; the pan is clamped to 256 less the
    // control's width and to 0.
    EXPECT_EQ(dialog.preview()->pan(), QPoint(256 - control.width(), 0));
    const QImage far = shown(preview);
    // At the largest pan, the control's bottom-right pixel shows column 255.
    EXPECT_EQ(far.pixel(control.width() - 1, control.height() - 1), rendering.pixel(255, control.height() - 1))
        << "the last column can be brought into view";
    // A move without a button held does nothing; Scale resets the pan.
    send(preview, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.preview()->pan(), QPoint(256 - control.width(), 0));
    dialog.scaleButton()->click();
    EXPECT_EQ(dialog.preview()->pan(), QPoint(0, 0));
}

// The window's import: confirming a rectangle in sprite import mode asks for
// the picture file, then the settings, then writes.
class SpriteImportFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dlg.show();
    }
    SpriteProject &project() { return dlg.project(); }
    QPushButton *button(const char *name) { return dlg.findChild<QPushButton *>(name); }
    QString savePicture(const mason::Image &picture, const char *name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Saved through qtImage, so an opaque picture is written without alpha.
        EXPECT_TRUE(qtImage(picture).save(path));
        return path;
    }
    // Sprite import mode, a drag from block `first` to block `last` with the
    // left button, and the right button released to confirm.
    void importRectangle(int first, int last)
    {
        button("spriteImportButton")->click();
        QWidget *area = dlg.areaView();
        // Area cells are 9 pixels, with 32 blocks to a row, and +4 lands inside a block's cell.
        // Block 33 is row 1, column 1, so a drag from 0 to 33 gives a 16 x 16 rectangle.
        const auto cell = [](int block) { return QPoint(9 * (block % 32) + 4, 9 * (block / 32) + 4); };
        send(area, QEvent::MouseButtonPress, cell(first), Qt::LeftButton, Qt::LeftButton);
        send(area, QEvent::MouseMove, cell(last), Qt::NoButton, Qt::LeftButton);
        send(area, QEvent::MouseButtonRelease, cell(last), Qt::LeftButton, Qt::NoButton);
        // The right press and release confirm the rectangle, which starts the file request.
        send(area, QEvent::MouseButtonPress, cell(last), Qt::RightButton, Qt::RightButton);
        send(area, QEvent::MouseButtonRelease, cell(last), Qt::RightButton, Qt::NoButton);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    CSpriteDlg dlg{&dialogs};
};

TEST_F(SpriteImportFlowTest, ConfirmingARectangleImportsWhatThePreviewShows)
{
    const mason::Image picture = twentyColours(40, 30);
    // One file answer; the settings come from the real dialog driven below.
    dialogs.fileAnswers = {savePicture(picture, "bands.png")};
    std::vector<std::uint8_t> previewed;
    dialogs.importDialog = [&](const ImportDialogRequest &request) {
        // The real dialog, parented to the window, is shown, typed into and accepted; its answer
        // becomes the settings.
        CImportSettingsDlg dialog(request, &dlg);
        dialog.show();
        EXPECT_EQ(dialog.areaSizeLabel()->text(), "Import Area Size: 16x16");
        type(dialog.startEdit(), "3");
        type(dialog.coloursEdit(), "4"); // fewer slots than the 20 colours
        shown(dialog.preview());
        EXPECT_EQ(dialog.imageSizeLabel()->text(), "Image Size: 40x30");
        // The preview's slots are kept to compare with what the import writes.
        previewed = dialog.preview()->rendering().pixels;
        clickButton(dialog.findChild<QPushButton *>("importButton"));
        return dialog.answer();
    };
    SpriteProject reference;
    // A fresh project with the same selected colour, for the core import to write into as the
    // window's import does.
    reference.SelectColour(project().selectedColour());

    importRectangle(0, 33);

    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    // The file dialog starts at the home directory and lists bitmaps first.
    EXPECT_EQ(dialogs.fileRequests[0].request.startDirectory, QDir::homePath());
    EXPECT_EQ(dialogs.fileRequests[0].request.defaultExtension, "bmp");
    EXPECT_EQ(dialogs.fileRequests[0].request.filters.front().description, "Windows Bitmap (*.bmp)");
    ASSERT_EQ(dialogs.importRequests.size(), 1u);
    // The dialog is given the confirmed rectangle's 16 x 16 pixels at 16 colours.
    EXPECT_EQ(dialogs.importRequests[0].area, QSize(16, 16));
    EXPECT_FALSE(dialogs.importRequests[0].depth256);
    EXPECT_EQ(dialogs.importRequests[0].picture.width, 40);
    EXPECT_EQ(dialogs.importRequests[0].picture.height, 30);
    EXPECT_TRUE(dialogs.messages.empty());
    // After an import the window is back in select mode.
    EXPECT_EQ(dlg.area().mode(), AreaMode::Select);
    EXPECT_TRUE(button("spriteSelectButton")->isChecked());

    // Exactly the pixels of the preview, start index 3 on.
    ASSERT_EQ(previewed.size(), 16u * 16u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t slot = previewed[static_cast<std::size_t>(y * 16 + x)];
            // A transparent slot is stored as 0, and every other slot is shifted by the start
            // index 3.
            ASSERT_EQ(areaPixel16(project(), x, y), slot == TransparentSlot ? 0 : slot + 3) << x << "," << y;
        }
    // And the same project as the import of the core with those settings.
    ImportSettings settings;
    settings.startIndex = 3;
    settings.colours = 4;
    // The same rectangle, from block 0 to block 33, imported by the core.
    const auto outcome = importPicture(reference, *makeImportRequest(0, 33, false), picture, settings);
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(outcome->written.entries.empty());
    // Four slots give at most four palette entries.
    EXPECT_LE(outcome->written.entries.size(), 4u);
    // The first palette entry written is the start index.
    EXPECT_EQ(outcome->written.entries.front(), 3);
    EXPECT_EQ(tilesOf(project()), tilesOf(reference));
    EXPECT_EQ(project().palette(), reference.palette());
    EXPECT_NE(project().palette(), project().startupPalette());
}

TEST_F(SpriteImportFlowTest, ImportOverASixteenColourSpriteMovesItToTheSelectedBank)
{
    // Deselected first, so picking colour 82, in bank 5, changes no sprite until the import moves
    // entry 0 there.
    project().CreateSprite(33, 66); // 16x16 at row 1, column 1
    project().SelectSprite(-1);
    project().SelectColour(5 * 16 + 2);
    // Black and white: D = 1, white in slot 0.
    const mason::Image picture = pictureOf(8, 8, [](int x, int y) { return (x + y) % 2 ? qRgb(255, 255, 255) : 0u; });
    dialogs.fileAnswers = {savePicture(picture, "chequer.bmp")};
    ImportSettings chosen;
    chosen.startIndex = 1;
    chosen.colours = 15;
    dialogs.importAnswers = {chosen};
    dialogs.messageAnswers = {MessageAnswer::Yes}; // overwrite the sprite

    importRectangle(0, 33);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Your import area overlaps a defined sprite"));
    // The overwritten sprite, entry 0, takes the selected bank 5.
    EXPECT_EQ(project().entry(0).paletteBank, 5);
    // Entry 5 * 16 + 1 = 81, start index 1 of bank 5, holds white: 0x7FFF, with all three
    // components at 31.
    EXPECT_EQ(project().palette()[5 * 16 + 1], 0x7FFF);
    // The 8 x 8 chequer is doubled to 16 x 16: area (2, 0) shows picture (1, 0), which is white
    // and stored as 1; (1, 1) shows (0, 0), which is black and stored as 0.
    EXPECT_EQ(areaPixel16(project(), 2, 0), 1);
    EXPECT_EQ(areaPixel16(project(), 1, 1), 0);
    // (8, 9) maps to picture (4, 4), an even sum and so black; (10, 8) maps to (5, 4), which is
    // white.
    EXPECT_EQ(areaPixel16(project(), 8, 9), 0) << "the picture is stretched over the 16 x 16 area";
    EXPECT_EQ(areaPixel16(project(), 10, 8), 1);
    EXPECT_EQ(dlg.area().mode(), AreaMode::Select);
}

TEST_F(SpriteImportFlowTest, CancelAndFaultsWriteNothing)
{
    // The sprite at block 100 lies outside the 0..33 rectangle; the snapshot includes it.
    project().CreateSprite(100, 100);
    const mason::Bytes tiles = tilesOf(project());
    const auto palette = project().palette();
    const auto table = project().spriteTable();
    const auto unchanged = [&](const char *what) {
        EXPECT_EQ(tilesOf(project()), tiles) << what;
        EXPECT_EQ(project().palette(), palette) << what;
        EXPECT_EQ(project().spriteTable(), table) << what;
        EXPECT_EQ(dlg.area().mode(), AreaMode::Select) << what;
    };

    // The file dialog cancelled: nothing else is asked.
    importRectangle(0, 33);
    // No file answer is queued, so the file dialog answers cancelled and the settings are never
    // asked for.
    EXPECT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(dialogs.importRequests.empty());
    unchanged("file dialog cancelled");

    // The settings dialog cancelled, with the real dialog.
    dialogs.fileAnswers = {savePicture(coordinatePicture(16, 16), "p.png")};
    dialogs.importDialog = [&](const ImportDialogRequest &request) {
        CImportSettingsDlg dialog(request, &dlg);
        dialog.show();
        type(dialog.startEdit(), "2");
        clickButton(dialog.findChild<QPushButton *>("cancelButton"));
        return dialog.answer();
    };
    importRectangle(0, 33);
    EXPECT_EQ(dialogs.importRequests.size(), 1u);
    unchanged("settings cancelled");
    // Cleared so that later imports take their settings from the queue again.
    dialogs.importDialog = {};

    // A text file: "File Format Error", and no settings dialog.
    const QString text = dir.filePath("notes.txt");
    ASSERT_TRUE(writeAll(text, "Not a picture at all.\n"));
    dialogs.fileAnswers = {text};
    importRectangle(0, 33);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "File Format Error");
    EXPECT_EQ(dialogs.messages[0].text, "Unable to Import from\r\nfile path:" + text);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    // Still one settings request: a file that is not a picture stops the import before the
    // settings.
    EXPECT_EQ(dialogs.importRequests.size(), 1u);
    unchanged("text file");

    // A file that cannot be opened: "File Error".
    dialogs.fileAnswers = {dir.filePath("missing.bmp")};
    importRectangle(0, 33);
    // Messages accumulate, so the new one is the second.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title, "File Error");
    unchanged("missing file");
}

TEST_F(SpriteImportFlowTest, ADepthSwitchedAfterTheRectangleImportsNothingOverTheOtherDepth)
{
    // A 16-colour sprite under a 16-colour rectangle asks to overwrite; with
    // the depth switched to 256 before the confirmation, the same rectangle
    // lies over a sprite of the other depth and must not be written.
    project().CreateSprite(0, 0);
    const mason::Bytes tiles = tilesOf(project());
    // Sprite import mode, then a left drag only, which leaves the rectangle unconfirmed.
    button("spriteImportButton")->click();
    QWidget *area = dlg.areaView();
    send(area, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton, Qt::LeftButton);
    // (4, 4) and (13, 13) fall in blocks 0 and 33, giving a 16 x 16 rectangle.
    send(area, QEvent::MouseMove, {13, 13}, Qt::NoButton, Qt::LeftButton);
    send(area, QEvent::MouseButtonRelease, {13, 13}, Qt::LeftButton, Qt::NoButton);
    // The depth changes between the drag and the right-button confirmation.
    dlg.findChild<QRadioButton *>("depth256")->click();
    dialogs.fileAnswers = {savePicture(coordinatePicture(8, 8), "p.png")};
    dialogs.importAnswers = {ImportSettings{}};
    // Answers are queued for every question, so only the depth check can stop the import.
    dialogs.messageAnswers = {MessageAnswer::Yes};
    send(area, QEvent::MouseButtonPress, {13, 13}, Qt::RightButton, Qt::RightButton);
    send(area, QEvent::MouseButtonRelease, {13, 13}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(dialogs.importRequests.empty());
    EXPECT_EQ(tilesOf(project()), tiles);
}
