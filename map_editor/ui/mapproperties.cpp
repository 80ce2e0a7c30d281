/*
 * Implements the map properties dialog, which edits a map's name and, for a new map, its size,
 * taken from four presets or a custom width and height. The constructor builds the controls first
 * and then sets them from the request. Preset buttons grey the custom boxes; the Custom button
 * whites them and refills them from the request's size. A custom box is rewritten through
 * roundedCustomText when it loses focus. OK collects the name and size into an answer kept for the
 * caller, and Dialogs shows any refusal of the custom size.
 */
#include "map_editor/ui/mapproperties.h"

#include "map_editor/core/propertiesrules.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tilemason {

namespace {

// Disabled custom boxes take the menu background colour, enabled ones the
// window (text entry) background.
QColor greyColour()
{
    return QApplication::palette("QMenu").color(QPalette::Window);
}
QColor whiteColour()
{
    return QApplication::palette().color(QPalette::Base);
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *widget = new QLabel(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(place);
    return widget;
}

} // namespace

MapProperties::MapProperties(const MapPropertiesRequest &request, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_request(request), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("MapProperties"));
    setWindowTitle(QStringLiteral("Map Properties"));
    // QtDialogs::mapProperties creates this dialog on the stack and reads answer() after exec
    // returns, so it must not delete itself when closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    if (parent)
        setWindowIcon(parent->window()->windowIcon());

    nameBox->setText(request.mapName);
    // The returned option is used directly as an index into sizeOptions, so its order must match
    // sz1 .. sz5, with Custom at index 4 as accepted() assumes.
    const SizeOption option = optionForSize(request.maxX, request.maxY);
    sizeOptions[static_cast<int>(option)]->setChecked(true);
    if (option == SizeOption::Custom) {
        setCustomBoxes(true, true);
        customWidthBox->setText(customPixelText(request.maxX));
        customHeightBox->setText(customPixelText(request.maxY));
    } else {
        setCustomBoxes(false, false);
    }
    // For a new map everything may be changed: a custom box beside a preset
    // stays grey but takes typing, which OK ignores. Properties only renames.
    const bool sizeEditable = request.opening == PropertiesOpening::ByNew;
    for (QRadioButton *button : sizeOptions)
        button->setEnabled(sizeEditable);
    customWidthBox->setEnabled(sizeEditable);
    customHeightBox->setEnabled(sizeEditable);
    nameBox->setFocus();
}

void MapProperties::buildControls()
{
    setFixedSize(201, 288);
    // The controls are placed in pixels for a small dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    label(this, "Label3", QStringLiteral("Map Name"), QRect(8, 8, 65, 17));
    nameBox = new QLineEdit(this);
    nameBox->setObjectName(QStringLiteral("txtMapName"));
    nameBox->setGeometry(8, 24, 185, 19);

    auto *frame = new QGroupBox(QStringLiteral("Map Size"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(8, 48, 185, 209);
    // The option buttons reach to their neighbour (or the frame's edge) so
    // that the captions fit whatever font the desktop gives.
    const QRect places[5] = {QRect(8, 24, 72, 17), QRect(80, 24, 97, 17), QRect(8, 40, 72, 17), QRect(80, 40, 97, 17),
                             QRect(8, 72, 97, 17)};
    // Buttons 0 to 3 take their captions from sizePresets and all share presetClicked; button 4 is
    // Custom.
    for (int i = 0; i < 5; ++i) {
        const QString caption = i < 4 ? QString::fromLatin1(sizePresets()[i].caption) : QStringLiteral("Custom");
        sizeOptions[i] = new QRadioButton(caption, frame);
        sizeOptions[i]->setObjectName(QStringLiteral("sz%1").arg(i + 1));
        sizeOptions[i]->setGeometry(places[i]);
        connect(sizeOptions[i], &QRadioButton::clicked, this,
                i < 4 ? &MapProperties::presetClicked : &MapProperties::customClicked);
    }
    auto *line = new QFrame(frame);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(0, 63, 185, 3);
    label(frame, "Label5", QStringLiteral("Width"), QRect(24, 96, 41, 17));
    label(frame, "Label6", QStringLiteral("Height"), QRect(24, 120, 41, 17));
    QLabel *note = label(frame, "Label1",
                         QStringLiteral("*Note: Width and Height must be divisable by 8. If not, the program will "
                                        "drop the remainer to bring it in proper size"),
                         QRect(8, 142, 176, 66));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // These boxes are children of the dialog, not the frame, so their geometry is in dialog
    // coordinates. The frame's top of 48 plus the Width label's frame y of 96 gives the 144 used
    // here.
    customWidthBox = new QLineEdit(this);
    customWidthBox->setObjectName(QStringLiteral("szCustomX"));
    customWidthBox->setGeometry(72, 144, 65, 19);
    customHeightBox = new QLineEdit(this);
    customHeightBox->setObjectName(QStringLiteral("szCustomY"));
    customHeightBox->setGeometry(72, 168, 65, 19);
    // Through this filter, either box has its text rounded when it loses focus.
    customWidthBox->installEventFilter(this);
    customHeightBox->installEventFilter(this);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setGeometry(8, 264, 73, 17);
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    cancelButton->setGeometry(120, 264, 73, 17);
    connect(okButton, &QPushButton::clicked, this, &MapProperties::accepted);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Tab runs from the name through the custom boxes and buttons to the size options in the order
    // sz1, sz3, sz2, sz4, Custom, which walks the two-column grid down each column.
    QWidget *order[] = {nameBox,        customWidthBox, customHeightBox, okButton,       cancelButton,
                        sizeOptions[0], sizeOptions[2], sizeOptions[1],  sizeOptions[3], sizeOptions[4]};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool MapProperties::customBoxIsWhite(const QLineEdit *box) const
{
    // Only the Active group is compared. setCustomBoxes writes one colour into every group, so one
    // group is enough to tell the state.
    return box->palette().color(QPalette::Active, QPalette::Base) == whiteColour();
}

void MapProperties::setCustomBoxes(bool enabled, bool white)
{
    // Base is set in the Disabled group too, so a disabled box shows the chosen grey or white
    // rather than the style's own disabled colour.
    for (QLineEdit *box : {customWidthBox, customHeightBox}) {
        box->setEnabled(enabled);
        QPalette palette = box->palette();
        const QColor colour = white ? whiteColour() : greyColour();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, colour);
        box->setPalette(palette);
    }
}

void MapProperties::presetClicked()
{
    setCustomBoxes(false, false);
}

void MapProperties::customClicked()
{
    setCustomBoxes(true, true);
    // Both boxes are refilled from the size the dialog opened with, which drops anything typed
    // there earlier.
    customWidthBox->setText(customPixelText(m_request.maxX));
    customHeightBox->setText(customPixelText(m_request.maxY));
}

bool MapProperties::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == customWidthBox || watched == customHeightBox)) {
        auto *box = static_cast<QLineEdit *>(watched);
        // The box receives whatever roundedCustomText returns for its current text. The event
        // still goes on to QDialog afterwards.
        box->setText(roundedCustomText(box->text()));
    }
    return QDialog::eventFilter(watched, event);
}

bool MapProperties::ValidateInfo()
{
    // Width and height are checked together. The first problem found is shown as an information
    // message, and false is returned.
    if (const std::optional<QString> problem = customSizeProblem(customWidthBox->text(), customHeightBox->text())) {
        m_dialogs.inform(*problem, ApplicationTitle, MessageIcon::Information);
        return false;
    }
    return true;
}

void MapProperties::accepted()
{
    // A refused custom size keeps the size the dialog opened with.
    MapPropertiesAnswer answer{nameBox->text(), m_request.maxX, m_request.maxY};
    // A custom size must pass ValidateInfo, while a preset copies its size from sizePresets. With
    // no button checked, the answer keeps the request's size.
    if (sizeOptions[4]->isChecked()) {
        if (ValidateInfo()) {
            // Dereferenced only after ValidateInfo has returned true for both texts.
            answer.maxX = *customLastIndex(customWidthBox->text());
            answer.maxY = *customLastIndex(customHeightBox->text());
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (sizeOptions[i]->isChecked()) {
                answer.maxX = sizePresets()[i].maxX;
                answer.maxY = sizePresets()[i].maxY;
            }
        }
    }
    // The answer is stored before accept(), so answer() holds it once exec returns. Cancel goes
    // straight to reject and leaves m_answer empty.
    m_answer = answer;
    accept();
}

} // namespace tilemason
