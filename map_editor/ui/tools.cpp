/*
 * Builds the tool window's widgets at fixed positions and wires each widget's input to the shared
 * Editor's tile picker, mini map or tile loading. Input from the scroll bars, picture boxes, radio
 * buttons and Load Tiles runs through guarded, which calls the changed callback afterwards.
 * refresh copies the editor's texts, scroll positions, block mode and dirty flags back into the
 * widgets. While it does, m_syncing is set, so the signals raised by its own setters are not taken
 * as user input. The window refuses to close until allowClose has been called.
 */
#include "map_editor/ui/tools.h"

#include "map_editor/ui/guard.h"
#include "map_editor/ui/picturebox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

namespace tilemason {

namespace {

// Creates a titled group box with an object name and a fixed place and size inside parent, which
// becomes its Qt parent and owner.
QGroupBox *frame(const char *name, const QString &title, QWidget *parent, int x, int y, int w, int h)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, h);
    return box;
}

QLabel *label(const char *name, const QString &text, QWidget *parent, int x, int y, int w, int h)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
}

// Only an item asked to be checked is made checkable, so every other item stays a plain command.
QAction *item(QMenu *menu, const char *name, const QString &caption, bool enabled, bool checked = false)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

} // namespace

// m_changed runs once RunGuarded returns, including after work whose error RunGuarded reported; an
// empty callback is skipped.
template <typename F> void Tools::guarded(F &&work)
{
    RunGuarded(m_editor.dialogs, std::forward<F>(work));
    if (m_changed)
        m_changed();
}

// CustomizeWindowHint with only WindowTitleHint gives the tool window a title bar without the
// default minimize, maximize and close buttons.
Tools::Tools(Editor &editor, std::function<void()> changed, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_editor(editor),
      m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("Tools"));
    setWindowTitle(QStringLiteral("Tools"));

    QMenu *tiles = menuBar()->addMenu(QStringLiteral("&Tiles"));
    tiles->setObjectName(QStringLiteral("IDC_TILES"));
    // Load Tiles is the only Tiles item connected to anything; Edit Tiles and Save Tiles are
    // created disabled.
    connect(item(tiles, "IDC_LOADTILES", QStringLiteral("Load Tiles"), true), &QAction::triggered, this,
            &Tools::loadTiles);
    item(tiles, "IDC_EDITTILES", QStringLiteral("Edit Tiles"), false);
    item(tiles, "IDC_SAVETILES", QStringLiteral("Save Tiles"), false);
    QMenu *toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    toolsMenu->setObjectName(QStringLiteral("IDC_TOOLS"));
    QMenu *exports = toolsMenu->addMenu(QStringLiteral("Export"));
    exports->setObjectName(QStringLiteral("IDC_TOOLS_EXPORTS"));
    // The two export items are enabled themselves but sit in a disabled submenu, so they cannot be
    // reached.
    item(exports, "IDC_EXPORT_BITMAP", QStringLiteral("To Bitmap"), true);
    item(exports, "IDC_EXPORT_C", QStringLiteral("To C"), true);
    exports->setEnabled(false);
    QMenu *sizes = toolsMenu->addMenu(QStringLiteral("Tile Size"));
    sizes->setObjectName(QStringLiteral("IDC_TOOLS_TILESIZE"));
    item(sizes, "IDC_TS_8", QStringLiteral("8x8"), true, true);
    item(sizes, "IDC_TS_16", QStringLiteral("16x16"), true);
    item(sizes, "IDC_TS_32", QStringLiteral("32x32"), true);
    sizes->setEnabled(false);
    toolsMenu->setEnabled(false);
    // Disabling the menu's menuAction as well greys the Tools entry in the menu bar, not only its
    // items.
    toolsMenu->menuAction()->setEnabled(false);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    TilePicker &picker = m_editor.picker;

    QGroupBox *pickerFrame = frame("Frame1", QStringLiteral("Choose Tile"), client, 0, 0, 145, 129);
    m_hscroll = new QScrollBar(Qt::Horizontal, pickerFrame);
    m_hscroll->setObjectName(QStringLiteral("HScroll1"));
    m_hscroll->setGeometry(8, 112, 121, 17);
    m_vscroll = new QScrollBar(Qt::Vertical, pickerFrame);
    m_vscroll->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll->setGeometry(128, 16, 17, 97);
    // Both bars page by 4. A value change reaches the picker only outside refresh, and the bar's
    // orientation tells the picker which axis moved.
    for (QScrollBar *bar : {m_hscroll, m_vscroll}) {
        bar->setPageStep(4);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (!m_syncing)
                guarded([&] { m_editor.picker.scrollBarChanged(bar->orientation(), value); });
        });
    }
    // The box draws the picker's own pickerImage through a pointer, so whatever the picker draws
    // there appears on the next update.
    m_pickerBox = new PictureBox(&picker.pickerImage, QColor(192, 192, 192), client);
    m_pickerBox->setObjectName(QStringLiteral("picDisplay"));
    m_pickerBox->setGeometry(8, 16, TilePicker::Width, TilePicker::Height);
    // This becomes outlines[0], the entry refresh compares with picker.Outline and moves.
    m_pickerBox->outlines.push_back({picker.Outline, QColor(255, 0, 0)});
    // Press, move and release all pass the buttons, modifiers and coordinates straight to the
    // picker, each as a guarded step.
    m_pickerBox->onPress = [this](Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y) {
        guarded([&] { m_editor.picker.mouseDown(button, shift, x, y); });
    };
    m_pickerBox->onMove = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y) {
        guarded([&] { m_editor.picker.mouseMove(buttons, shift, x, y); });
    };
    m_pickerBox->onRelease = [this](Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y) {
        guarded([&] { m_editor.picker.mouseUp(button, shift, x, y); });
    };

    QGroupBox *previewFrame = frame("Frame2", QStringLiteral("Selected Tile"), client, 16, 136, 113, 57);
    m_previewBox = new PictureBox(&picker.previewImage, QColor(192, 192, 192), previewFrame);
    m_previewBox->setObjectName(QStringLiteral("picSelected"));
    m_previewBox->setGeometry(16, 16, TilePicker::PreviewSide, TilePicker::PreviewSide);
    // The picked-tile label shows 0 until the constructor's final refresh replaces it with
    // pickedTileText.
    m_pickedTile = label("Label3", QStringLiteral("0"), previewFrame, 56, 24, 49, 25);

    QGroupBox *toolFrame = frame("Frame10", QStringLiteral("Selected Tool"), client, 8, 192, 137, 41);
    m_tool = label("LabelSelectedTool", QString(), toolFrame, 8, 16, 121, 17);
    m_tool->setAlignment(Qt::AlignCenter);

    QGroupBox *coordinatesFrame = frame("Frame3", QStringLiteral("Tile Cordinates"), client, 8, 240, 129, 65);
    QGroupBox *columnFrame = frame("Frame4", QStringLiteral("Tile X"), coordinatesFrame, 8, 16, 49, 41);
    m_pointerColumn = label("Label1", QString(), columnFrame, 8, 16, 33, 17);
    // The Tile Y frame is a child of client, not of the coordinates frame, at client coordinates
    // inside that frame; it is raised below so it is drawn over it.
    QGroupBox *rowFrame = frame("Frame5", QStringLiteral("Tile Y"), client, 80, 256, 49, 41);
    m_pointerRow = label("Label2", QString(), rowFrame, 8, 16, 33, 17);

    QGroupBox *miniMapFrame = frame("Frame6", QStringLiteral("MiniMap"), client, 8, 304, 126, 89);
    // The mini map draws the editor's mini-map image on black; its only outline is the yellow view
    // rectangle, kept at outlines[0].
    m_miniMap = new PictureBox(&m_editor.miniMap.image, Qt::black, miniMapFrame);
    m_miniMap->setObjectName(QStringLiteral("MiniMap"));
    m_miniMap->setGeometry(16, 16, MiniMap::Width, MiniMap::Height);
    m_miniMap->outlines.push_back({m_editor.miniMap.viewRect, QColor(255, 255, 0)});
    // The mini map ignores the modifiers and has no release handler; only press and move reach it.
    m_miniMap->onPress = [this](Qt::MouseButtons button, Qt::KeyboardModifiers, double x, double y) {
        guarded([&] { m_editor.miniMap.mouseDown(button, x, y); });
    };
    m_miniMap->onMove = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers, double x, double y) {
        guarded([&] { m_editor.miniMap.mouseMove(buttons, x, y); });
    };

    QGroupBox *blockFrame = frame("Frame7", QStringLiteral("Block Select"), client, 8, 400, 129, 105);
    // Only the LowRight frame is inside the block frame; the radio buttons and the TopLeft frame
    // are children of client placed over it.
    QGroupBox *lowRightFrame = frame("Frame9", QStringLiteral("LowRight"), blockFrame, 64, 48, 57, 49);
    m_lowRightBox = new QLineEdit(lowRightFrame);
    m_lowRightBox->setObjectName(QStringLiteral("Text2"));
    m_lowRightBox->setGeometry(8, 16, 41, 27);
    m_blockOn = new QRadioButton(QStringLiteral("On"), client);
    m_blockOn->setObjectName(QStringLiteral("blockoption0"));
    m_blockOn->setGeometry(16, 416, 49, 33);
    m_blockOff = new QRadioButton(QStringLiteral("Off"), client);
    m_blockOff->setObjectName(QStringLiteral("blockoption1"));
    m_blockOff->setGeometry(72, 416, 57, 33);
    // Off is the initial choice; refresh then sets the buttons from the editor's BlockMode.
    m_blockOff->setChecked(true);
    // A QButtonGroup is exclusive by default, so checking one option unchecks the other.
    auto *group = new QButtonGroup(this);
    group->addButton(m_blockOn);
    group->addButton(m_blockOff);
    // clicked is emitted only for user clicks and not by setChecked, so these handlers need no
    // m_syncing check.
    connect(m_blockOn, &QRadioButton::clicked, this, [this] { guarded([&] { m_editor.picker.blockSwitch(true); }); });
    connect(m_blockOff, &QRadioButton::clicked, this, [this] { guarded([&] { m_editor.picker.blockSwitch(false); }); });
    QGroupBox *topLeftFrame = frame("Frame8", QStringLiteral("TopLeft"), client, 16, 448, 57, 49);
    m_topLeftBox = new QLineEdit(topLeftFrame);
    m_topLeftBox->setObjectName(QStringLiteral("Text1"));
    m_topLeftBox->setGeometry(8, 16, 41, 25);
    for (QLineEdit *box : {m_topLeftBox, m_lowRightBox}) {
        // textChanged also fires for setText, so the edits made by refresh are skipped. A user
        // edit calls refresh directly, outside guarded, so m_changed is not called for it.
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (m_syncing)
                return;
            m_editor.picker.cornerTextEdited();
            refresh();
        });
    }

    // The picker sits over its frame, as do the block options and the
    // frames placed on the window itself.
    m_pickerBox->raise();
    rowFrame->raise();
    m_blockOn->raise();
    m_blockOff->raise();
    topLeftFrame->raise();

    // The client area keeps width InnerWidth and height 541; matchHeight sets the whole window's
    // height separately.
    client->setFixedSize(InnerWidth, 541);
    refresh();
}

void Tools::matchHeight(int height)
{
    // The width stays InnerWidth whatever height is given, so only the height follows the main
    // window.
    setFixedSize(InnerWidth, height);
}

void Tools::loadTiles()
{
    guarded([&] { m_editor.loadTiles(); });
}

void Tools::refresh()
{
    // Kept set until the end, so every scroll bar and line edit signal raised by the setters below
    // is ignored.
    m_syncing = true;
    const TilePicker &picker = m_editor.picker;
    ShowScrollBar(m_hscroll, picker.horizontalScroll, picker.horizontalScroll.Value);
    ShowScrollBar(m_vscroll, picker.verticalScroll, picker.verticalScroll.Value);
    m_pointerColumn->setText(picker.pointerColumnText);
    m_pointerRow->setText(picker.pointerRowText);
    m_pickedTile->setText(picker.pickedTileText);
    m_tool->setText(picker.toolText);
    (m_editor.state.BlockMode ? m_blockOn : m_blockOff)->setChecked(true);
    // Text is replaced only when it differs, so a box the user is typing in keeps its cursor,
    // since setText moves the cursor to the end.
    if (m_topLeftBox->text() != picker.topLeftText)
        m_topLeftBox->setText(picker.topLeftText);
    if (m_lowRightBox->text() != picker.lowRightText)
        m_lowRightBox->setText(picker.lowRightText);
    // The picker and the preview are repainted together when the outline moved or the picker
    // marked its image dirty; pickerDirty is cleared here.
    if (m_pickerBox->outlines[0].rect != picker.Outline || picker.pickerDirty) {
        m_pickerBox->outlines[0].rect = picker.Outline;
        m_pickerBox->update();
        m_previewBox->update();
        m_editor.picker.pickerDirty = false;
    }
    // The mini map's outline is copied from viewRect only together with a dirty image; both are
    // then redrawn and the flag is cleared.
    if (m_editor.miniMap.imageDirty) {
        m_miniMap->outlines[0].rect = m_editor.miniMap.viewRect;
        m_miniMap->update();
        m_editor.miniMap.imageDirty = false;
    }
    m_syncing = false;
}

// ignore() leaves the window shown; m_closable becomes true only through allowClose.
void Tools::closeEvent(QCloseEvent *event)
{
    // The tool window lives as long as the main window; only the program's
    // end closes it.
    if (m_closable)
        event->accept();
    else
        event->ignore();
}

} // namespace tilemason
