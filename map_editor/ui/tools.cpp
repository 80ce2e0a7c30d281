#include "tools.h"

#include "guard.h"
#include "picturebox.h"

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

template <typename F> void Tools::guarded(F &&work)
{
    RunGuarded(m_editor.dialogs, std::forward<F>(work));
    if (m_changed)
        m_changed();
}

Tools::Tools(Editor &editor, std::function<void()> changed, QWidget *parent)
    : QMainWindow(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_editor(editor),
      m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("Tools"));
    setWindowTitle(QStringLiteral("Tools"));

    QMenu *tiles = menuBar()->addMenu(QStringLiteral("&Tiles"));
    tiles->setObjectName(QStringLiteral("IDC_TILES"));
    connect(item(tiles, "IDC_LOADTILES", QStringLiteral("Load Tiles"), true), &QAction::triggered, this,
            &Tools::LoadTiles);
    item(tiles, "IDC_EDITTILES", QStringLiteral("Edit Tiles"), false);
    item(tiles, "IDC_SAVETILES", QStringLiteral("Save Tiles"), false);
    QMenu *toolsMenu = menuBar()->addMenu(QStringLiteral("&Tools"));
    toolsMenu->setObjectName(QStringLiteral("IDC_TOOLS"));
    QMenu *exports = toolsMenu->addMenu(QStringLiteral("Export"));
    exports->setObjectName(QStringLiteral("IDC_TOOLS_EXPORTS"));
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
    toolsMenu->menuAction()->setEnabled(false);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    TilePicker &picker = m_editor.Picker;

    QGroupBox *frame1 = frame("Frame1", QStringLiteral("Choose Tile"), client, 0, 0, 145, 129);
    m_hscroll = new QScrollBar(Qt::Horizontal, frame1);
    m_hscroll->setObjectName(QStringLiteral("HScroll1"));
    m_hscroll->setGeometry(8, 112, 121, 17);
    m_vscroll = new QScrollBar(Qt::Vertical, frame1);
    m_vscroll->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll->setGeometry(128, 16, 17, 97);
    for (QScrollBar *bar : {m_hscroll, m_vscroll}) {
        bar->setPageStep(4);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (!m_syncing)
                guarded([&] { m_editor.Picker.ScrollBarChanged(bar->orientation(), value); });
        });
    }
    m_picDisplay = new PictureBox(&picker.picDisplay, QColor(192, 192, 192), client);
    m_picDisplay->setObjectName(QStringLiteral("picDisplay"));
    m_picDisplay->setGeometry(8, 16, TilePicker::Width, TilePicker::Height);
    m_picDisplay->outlines.push_back({picker.Outline, QColor(255, 0, 0)});
    m_picDisplay->onPress = [this](int button, int shift, double x, double y) {
        guarded([&] { m_editor.Picker.MouseDown(button, shift, x, y); });
    };
    m_picDisplay->onMove = [this](int buttons, int shift, double x, double y) {
        guarded([&] { m_editor.Picker.MouseMove(buttons, shift, x, y); });
    };
    m_picDisplay->onRelease = [this](int button, int shift, double x, double y) {
        guarded([&] { m_editor.Picker.MouseUp(button, shift, x, y); });
    };

    QGroupBox *frame2 = frame("Frame2", QStringLiteral("Selected Tile"), client, 16, 136, 113, 57);
    m_picSelected = new PictureBox(&picker.picSelected, QColor(192, 192, 192), frame2);
    m_picSelected->setObjectName(QStringLiteral("picSelected"));
    m_picSelected->setGeometry(16, 16, TilePicker::PreviewSide, TilePicker::PreviewSide);
    m_label3 = label("Label3", QStringLiteral("0"), frame2, 56, 24, 49, 25);

    QGroupBox *frame10 = frame("Frame10", QStringLiteral("Selected Tool"), client, 8, 192, 137, 41);
    m_tool = label("LabelSelectedTool", QString(), frame10, 8, 16, 121, 17);
    m_tool->setAlignment(Qt::AlignCenter);

    QGroupBox *frame3 = frame("Frame3", QStringLiteral("Tile Cordinates"), client, 8, 240, 129, 65);
    QGroupBox *frame4 = frame("Frame4", QStringLiteral("Tile X"), frame3, 8, 16, 49, 41);
    m_label1 = label("Label1", QString(), frame4, 8, 16, 33, 17);
    QGroupBox *frame5 = frame("Frame5", QStringLiteral("Tile Y"), client, 80, 256, 49, 41);
    m_label2 = label("Label2", QString(), frame5, 8, 16, 33, 17);

    QGroupBox *frame6 = frame("Frame6", QStringLiteral("MiniMap"), client, 8, 304, 126, 89);
    m_miniMap = new PictureBox(&m_editor.Mini.Image, Qt::black, frame6);
    m_miniMap->setObjectName(QStringLiteral("MiniMap"));
    m_miniMap->setGeometry(16, 16, MiniMap::Width, MiniMap::Height);
    m_miniMap->outlines.push_back({m_editor.Mini.Shape1, QColor(255, 255, 0)});
    m_miniMap->onPress = [this](int button, int, double x, double y) {
        guarded([&] { m_editor.Mini.MouseDown(button, x, y); });
    };
    m_miniMap->onMove = [this](int buttons, int, double x, double y) {
        guarded([&] { m_editor.Mini.MouseMove(buttons, x, y); });
    };

    QGroupBox *frame7 = frame("Frame7", QStringLiteral("Block Select"), client, 8, 400, 129, 105);
    QGroupBox *frame9 = frame("Frame9", QStringLiteral("LowRight"), frame7, 64, 48, 57, 49);
    m_text2 = new QLineEdit(frame9);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(8, 16, 41, 27);
    m_on = new QRadioButton(QStringLiteral("On"), client);
    m_on->setObjectName(QStringLiteral("blockoption0"));
    m_on->setGeometry(16, 416, 49, 33);
    m_off = new QRadioButton(QStringLiteral("Off"), client);
    m_off->setObjectName(QStringLiteral("blockoption1"));
    m_off->setGeometry(72, 416, 57, 33);
    m_off->setChecked(true);
    auto *group = new QButtonGroup(this);
    group->addButton(m_on);
    group->addButton(m_off);
    connect(m_on, &QRadioButton::clicked, this, [this] { guarded([&] { m_editor.Picker.BlockSwitch(true); }); });
    connect(m_off, &QRadioButton::clicked, this, [this] { guarded([&] { m_editor.Picker.BlockSwitch(false); }); });
    QGroupBox *frame8 = frame("Frame8", QStringLiteral("TopLeft"), client, 16, 448, 57, 49);
    m_text1 = new QLineEdit(frame8);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(8, 16, 41, 25);
    for (QLineEdit *box : {m_text1, m_text2}) {
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (m_syncing)
                return;
            m_editor.Picker.CornerTextEdited();
            refresh();
        });
    }

    // The picker sits over its frame, as do the block options and the
    // frames placed on the window itself.
    m_picDisplay->raise();
    frame5->raise();
    m_on->raise();
    m_off->raise();
    frame8->raise();

    client->setFixedSize(InnerWidth, 541);
    refresh();
}

void Tools::matchHeight(int height)
{
    setFixedSize(InnerWidth, height);
}

void Tools::LoadTiles()
{
    guarded([&] { m_editor.LoadTiles(); });
}

void Tools::refresh()
{
    m_syncing = true;
    const TilePicker &picker = m_editor.Picker;
    ShowScrollBar(m_hscroll, picker.HScroll1, picker.HScroll1.Value);
    ShowScrollBar(m_vscroll, picker.VScroll1, picker.VScroll1.Value);
    m_label1->setText(picker.Label1);
    m_label2->setText(picker.Label2);
    m_label3->setText(picker.Label3);
    m_tool->setText(picker.LabelSelectedTool);
    (m_editor.State.BlockMode ? m_on : m_off)->setChecked(true);
    if (m_text1->text() != picker.Text1)
        m_text1->setText(picker.Text1);
    if (m_text2->text() != picker.Text2)
        m_text2->setText(picker.Text2);
    if (m_picDisplay->outlines[0].rect != picker.Outline || picker.PickerDirty) {
        m_picDisplay->outlines[0].rect = picker.Outline;
        m_picDisplay->update();
        m_picSelected->update();
        m_editor.Picker.PickerDirty = false;
    }
    if (m_editor.Mini.ImageDirty) {
        m_miniMap->outlines[0].rect = m_editor.Mini.Shape1;
        m_miniMap->update();
        m_editor.Mini.ImageDirty = false;
    }
    m_syncing = false;
}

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
