/*
 * Builds the import settings dialog at fixed pixel positions and keeps its controls in step with
 * an ImportSettingsState. Every edit, arrow, radio button and check box hands its event to a state
 * method whose bool result says whether the preview must render again. handled then invalidates
 * the preview when asked, and showState copies the state back into all controls. The preview
 * renders lazily, on paint or on ensureRendered, and reports each rendering through its rendered
 * signal; afterRendering feeds that into the state and shows it again. Import forces a rendering
 * before reading the settings, so the state has seen the picture.
 */
#include "sprite_editor/ui/importdlg.h"

#include "sprite_editor/ui/placedcontrols.h"

#include "common/qtpicture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <climits>

namespace spritemason {

namespace {

// Colours of the preview control: the backdrop behind a rendered preview, and the fill and text
// used when there is nothing to show.
const QColor PreviewBackground(0x30, 0x80, 0x30);
const QColor NoImageBackground(0x80, 0x80, 0x80);
const QColor NoImageText(0xFF, 0x80, 0x40);

// A typed text as a number: nothing when it is not one. Values past the
// range of int count as its ends, so that a long row of digits is still "too
// large" rather than "not a number".
std::optional<int> typedNumber(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Example: "99999999999" parses as a qlonglong and becomes INT_MAX; "abc" or "" fails
    // toLongLong and gives nullopt; surrounding spaces are trimmed first.
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

// The edit of a pair shows the value the state holds. A text that is not
// (yet) a number, such as nothing or a lone "-", is left while the user types
// in it, so that a new number can be entered; leaving the edit (`finished`)
// writes the value back.
void showInEdit(QLineEdit *edit, int value, bool finished = false)
{
    const std::optional<int> typed = typedNumber(edit->text());
    // Example: with state value 5, the text "7" is rewritten to "5"; the text "5" is left alone so
    // the cursor does not jump; the text "-" is kept while typing but becomes "5" once finished.
    if ((typed && *typed != value) || (!typed && finished))
        edit->setText(QString::number(value));
}

void showInSpin(CSpinArrows *spin, SpinRange range, int value)
{
    // The range goes first so that setValue clamps against the new range rather than the old one.
    spin->setRange(range);
    spin->setValue(value);
}

// A rendering's preview as the control draws it: opaque, so Qt's pixel
// without alpha.
QImage previewImage(const mason::Image &preview)
{
    return mason::toQImage(preview).convertToFormat(QImage::Format_RGB32);
}

} // namespace

CSpinArrows::CSpinArrows(QWidget *parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    // Auto-repeat makes a held arrow keep emitting clicked, and each repeat steps once more.
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    // The arrows take no focus, by click or by Tab, so keyboard focus stays among the edits.
    for (QToolButton *arrow : {m_up, m_down})
        arrow->setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void CSpinArrows::setBuddy(QLineEdit *buddy)
{
    m_buddy = buddy;
    // The filter sees the edit's key presses before the edit does; eventFilter acts only for the
    // edit stored in m_buddy.
    buddy->installEventFilter(this);
}

void CSpinArrows::setRange(SpinRange range)
{
    m_range = range;
    m_value = range.clamp(m_value);
}

void CSpinArrows::setValue(int value)
{
    m_value = m_range.clamp(value);
}

void CSpinArrows::stepBy(int steps)
{
    // Arrows of a disabled pair also ignore the Up and Down keys routed here from the edit.
    if (!isEnabled())
        return;
    // At an end of the range the clamped result equals the old value and no spun() is sent, so a
    // held arrow at the limit causes no repeated updates.
    const int value = m_range.clamp(m_value + steps);
    if (value == m_value)
        return;
    m_value = value;
    emit spun(value);
}

bool CSpinArrows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // Returning true consumes the key, so the line edit never handles it itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

CImportPreview::CImportPreview(const mason::Image &picture, const ImportSettingsState &state, QWidget *parent)
    : QWidget(parent), m_picture(picture), m_state(state)
{}

void CImportPreview::invalidate()
{
    // Only the flag is cleared here; the render waits for the next paint or ensureRendered, so
    // several changes before a repaint render once.
    m_rendered = false;
    update();
}

void CImportPreview::resetPan()
{
    m_pan = {};
}

bool CImportPreview::ensureRendered()
{
    if (m_picture.isNull())
        return false;
    if (!m_rendered) {
        // Renders the picture into the area's width and height with the state's settings and its
        // preview colour count.
        m_rendering = renderImport(m_picture, {m_state.area().width(), m_state.area().height()}, m_state.settings(),
                                   m_state.previewColours());
        m_shown = previewImage(m_rendering.preview);
        m_rendered = true;
        // The signal is emitted synchronously, so the dialog's afterRendering has updated the
        // state before ensureRendered returns, even when called from paintEvent.
        emit rendered(m_rendering);
    }
    return true;
}

void CImportPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A zero preview colour count is shown like a missing picture, although the rendering still
    // ran and was reported.
    if (!ensureRendered() || m_state.previewColours() == 0) {
        painter.fillRect(rect(), NoImageBackground);
        painter.setPen(NoImageText);
        painter.drawText(QRect(7, 15, width() - 7, height() - 15), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("No Image selected"));
        return;
    }
    painter.fillRect(rect(), PreviewBackground);
    painter.drawImage(previewOrigin(m_shown.size(), size(), m_pan), m_shown);
}

void CImportPreview::mousePressEvent(QMouseEvent *event)
{
    // Storing the press point plus the pan lets a move compute the pan as anchor minus pointer:
    // with pan (10,0), a press at (50,50) gives anchor (60,50), and dragging to (40,50) gives pan
    // (20,0).
    m_anchor = event->position().toPoint() + m_pan;
}

void CImportPreview::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a held button do not pan.
    if (event->buttons() == Qt::NoButton)
        return;
    // The raw pan passes through clampPreviewPan with the rendered and control sizes before the
    // repaint.
    m_pan = clampPreviewPan(m_shown.size(), size(), m_anchor - event->position().toPoint());
    update();
}

CImportSettingsDlg::CImportSettingsDlg(const ImportDialogRequest &request, QWidget *parent)
    : QDialog(parent), m_state(request.depth256, request.area)
{
    setObjectName(QStringLiteral("CImportSettingsDlg"));
    setWindowTitle(QStringLiteral("Import Settings"));
    // m_state is already built from the request, as buildControls reads its labels and the preview
    // keeps a reference to it.
    buildControls();
    m_preview = new CImportPreview(request.picture, m_state, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setGeometry(20, 104, 200, 200);
    connect(m_preview, &CImportPreview::rendered, this, &CImportSettingsDlg::afterRendering);

    // Initialisation: Crop checked, Keep aspect ratio disabled, the labels
    // "unknown" until the first rendering, the spins as the state starts.
    m_crop->setChecked(true);
    // The edits get their texts here because showInEdit leaves an edit whose text is not a number,
    // such as the initial empty text, unchanged.
    m_startEdit->setText(QString::number(m_state.startIndex()));
    m_coloursEdit->setText(QString::number(m_state.colours()));
    m_xEdit->setText(QStringLiteral("0"));
    m_yEdit->setText(QStringLiteral("0"));
    showState();
}

void CImportSettingsDlg::buildControls()
{
    // Every control below sits at a fixed pixel position inside this size, so moving one means
    // checking the others.
    setFixedSize(440, 325);
    groupBox(this, "areaFrame", QStringLiteral("Import into Area"), {10, 5, 220, 40});
    groupBox(this, "imageFrame", QStringLiteral("Image to Import from"), {10, 50, 220, 265});
    groupBox(this, "paletteFrame", QStringLiteral("Palette use parameters"), {240, 5, 190, 75});
    groupBox(this, "modeFrame", QStringLiteral("Import mode"), {240, 85, 190, 85});
    groupBox(this, "offsetFrame", QStringLiteral("Offset"), {240, 175, 190, 75});

    m_areaLabel = label(this, "areaSizeLabel", m_state.areaLabel(), {20, 20, 200, 18});
    m_imageSizeLabel = label(this, "imageSizeLabel", m_state.imageSizeLabel(), {20, 66, 200, 16});
    m_imageColoursLabel = label(this, "imageColoursLabel", m_state.imageColoursLabel(), {20, 84, 200, 16});

    // Each pair: caption, edit, and the arrows beside the edit.
    const auto pair = [this](const char *caption, const char *editName, const char *spinName, int y, QLineEdit *&edit,
                             CSpinArrows *&spin) {
        label(this, "", QString::fromLatin1(caption), {250, y, 90, 22});
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setGeometry(345, y, 50, 22);
        spin = new CSpinArrows(this);
        spin->setObjectName(QString::fromLatin1(spinName));
        spin->setGeometry(395, y, 16, 22);
        // The two buttons split the 16x22 arrow widget into an upper and a lower half of 11 pixels
        // each.
        spin->upArrow()->setGeometry(0, 0, 16, 11);
        spin->downArrow()->setGeometry(0, 11, 16, 11);
        spin->setBuddy(edit);
    };
    pair("Start index", "startEdit", "startSpin", 24, m_startEdit, m_startSpin);
    pair("Colours to use", "coloursEdit", "coloursSpin", 50, m_coloursEdit, m_coloursSpin);
    pair("X", "xEdit", "xSpin", 194, m_xEdit, m_xSpin);
    pair("Y", "yEdit", "ySpin", 220, m_yEdit, m_ySpin);

    // The button group makes Crop and Scale exclusive.
    auto *modes = new QButtonGroup(this);
    m_crop = new QRadioButton(QStringLiteral("Crop"), this);
    m_crop->setObjectName(QStringLiteral("cropRadio"));
    m_crop->setGeometry(250, 103, 170, 20);
    m_scale = new QRadioButton(QStringLiteral("Scale"), this);
    m_scale->setObjectName(QStringLiteral("scaleRadio"));
    m_scale->setGeometry(250, 125, 170, 20);
    modes->addButton(m_crop);
    modes->addButton(m_scale);
    m_keepAspect = new QCheckBox(QStringLiteral("Keep aspect ratio"), this);
    m_keepAspect->setObjectName(QStringLiteral("keepAspectBox"));
    m_keepAspect->setGeometry(250, 147, 170, 20);

    auto *importButton = commandButton(this, "importButton", QStringLiteral("Import"), {260, 285, 75, 25});
    // As the default button, Import is triggered by Enter pressed in an edit.
    importButton->setDefault(true);
    auto *cancel = commandButton(this, "cancelButton", QStringLiteral("Cancel"), {345, 285, 75, 25});

    connect(m_crop, &QRadioButton::clicked, this, &CImportSettingsDlg::Crop);
    connect(m_scale, &QRadioButton::clicked, this, &CImportSettingsDlg::Scale);
    // Keep aspect ratio reports through handled like the other controls, so the state decides
    // whether the preview renders again.
    connect(m_keepAspect, &QCheckBox::clicked, this, [this](bool keep) { handled(m_state.setKeepAspect(keep)); });
    connect(importButton, &QPushButton::clicked, this, &CImportSettingsDlg::Import);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // textEdited fires only on user typing, not on setText, so showInEdit rewriting an edit does
    // not feed back into the state.
    connect(m_startEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { handled(m_state.startEdited(typedNumber(text))); });
    connect(m_coloursEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { handled(m_state.coloursEdited(typedNumber(text))); });
    connect(m_xEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { handled(m_state.offsetXEdited(typedNumber(text))); });
    connect(m_yEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { handled(m_state.offsetYEdited(typedNumber(text))); });
    connect(m_startSpin, &CSpinArrows::spun, this, [this](int value) { handled(m_state.startSpun(value)); });
    connect(m_coloursSpin, &CSpinArrows::spun, this, [this](int value) { handled(m_state.coloursSpun(value)); });
    connect(m_xSpin, &CSpinArrows::spun, this, [this](int value) { handled(m_state.offsetXSpun(value)); });
    connect(m_ySpin, &CSpinArrows::spun, this, [this](int value) { handled(m_state.offsetYSpun(value)); });
    for (QLineEdit *edit : {m_startEdit, m_coloursEdit, m_xEdit, m_yEdit}) {
        // Leaving any edit rewrites all four with finished set, so an edit left empty or holding a
        // lone "-" gets the state's value back.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            showInEdit(m_startEdit, m_state.startIndex(), true);
            showInEdit(m_coloursEdit, m_state.colours(), true);
            showInEdit(m_xEdit, m_state.offsetX(), true);
            showInEdit(m_yEdit, m_state.offsetY(), true);
        });
    }
}

void CImportSettingsDlg::Crop()
{
    // The pan is cleared before the mode changes, so the new preview starts unpanned.
    m_preview->resetPan();
    handled(m_state.crop());
}

void CImportSettingsDlg::Scale()
{
    m_preview->resetPan();
    handled(m_state.scale());
}

void CImportSettingsDlg::Import()
{
    // The offsets are judged against the picture's size, which the first
    // rendering reports.
    m_preview->ensureRendered();
    // Without a picture ensureRendered renders nothing, and the settings are taken as they stand.
    m_answer = m_state.settings();
    // Only this path fills m_answer; Cancel's reject leaves it empty.
    accept();
}

void CImportSettingsDlg::handled(bool renderAgain)
{
    // Invalidation only schedules the render; showState runs at once with the values the state
    // already holds.
    if (renderAgain)
        m_preview->invalidate();
    showState();
}

void CImportSettingsDlg::afterRendering(const ImportRendering &rendering)
{
    // The state takes the rendering before showState reads its ranges and labels.
    m_state.rendered(rendering);
    showState();
}

// Writes the whole state into the controls each time, so a handler never needs to know which
// controls its change touched.
void CImportSettingsDlg::showState()
{
    (m_state.mode() == PlacementMode::Crop ? m_crop : m_scale)->setChecked(true);
    m_keepAspect->setEnabled(m_state.keepAspectEnabled());
    m_keepAspect->setChecked(m_state.keepAspect());
    // The offset edits and arrows are enabled together from one state flag.
    for (QWidget *offset : std::initializer_list<QWidget *>{m_xEdit, m_xSpin, m_yEdit, m_ySpin})
        offset->setEnabled(m_state.offsetsEnabled());

    // Spins before edits: each spin takes its range and then the value clamped to it, while the
    // edits rewrite only texts that differ.
    showInSpin(m_startSpin, m_state.startRange(), m_state.startIndex());
    showInSpin(m_coloursSpin, m_state.coloursRange(), m_state.colours());
    showInSpin(m_xSpin, m_state.xRange(), m_state.offsetX());
    showInSpin(m_ySpin, m_state.yRange(), m_state.offsetY());
    showInEdit(m_startEdit, m_state.startIndex());
    showInEdit(m_coloursEdit, m_state.colours());
    showInEdit(m_xEdit, m_state.offsetX());
    showInEdit(m_yEdit, m_state.offsetY());

    // The labels are set again on every call, so they follow the latest rendering.
    m_areaLabel->setText(m_state.areaLabel());
    m_imageSizeLabel->setText(m_state.imageSizeLabel());
    m_imageColoursLabel->setText(m_state.imageColoursLabel());
}

} // namespace spritemason
