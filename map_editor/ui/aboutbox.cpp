/*
 * Builds the modeless about dialog from a fixed table of credits and keeps at most one open
 * through a guarded pointer. Show either creates the box or raises the one already open. The box
 * deletes itself on close, which nulls the pointer, so the next Show builds a new box. Each credit
 * label sends its mouse events to the box's event filter, which puts that credit's contact text in
 * the info label.
 */
#include "map_editor/ui/aboutbox.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tilemason {

const QString AboutBox::Hint = QStringLiteral("Move the cursor over a name for more information.");

namespace {

struct Credit {
    const char *objectName;
    const char *line;    // shown in the box
    const char *contact; // three lines: name, e-mail, web site
};

// The project's roles; whoever fills one is reached through the README.
const Credit Credits[4] = {
    {"Label2", "Map editor - programming",
     "Map editor programming:\nE-mail: see README.md (tilemason)\nWeb: the project's README.md"},
    {"Label3", "Tile and map formats - design",
     "Tile and map format design:\nE-mail: see README.md (tilemason)\nWeb: the project's README.md"},
    {"Label4", "Testing - quality assurance",
     "Testing and quality assurance:\nE-mail: see README.md (tilemason)\nWeb: the project's README.md"},
    {"Label6", "Documentation - user guide",
     "Documentation:\nE-mail: see README.md (tilemason)\nWeb: the project's README.md"},
};

QPointer<AboutBox> &openBox()
{
    // Created on first use. QPointer becomes null when the box is deleted on close, so Show never
    // reuses a destroyed box.
    static QPointer<AboutBox> box;
    return box;
}

// The title and the credit rows share this helper, so they differ only in their top edge.
QLabel *centredLabel(QWidget *parent, const char *name, const QString &text, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(8, y, 241, 17);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(QStringLiteral("About Tilemason"));
    // Together with the guarded pointer in Show, deletion on close means every Show after a close
    // starts from a fresh box.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(257, 218);
    // The box is laid out in pixels for a small dialog font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    if (mainWindow)
        setWindowIcon(mainWindow->window()->windowIcon());

    titleLabel = centredLabel(this, "Label1", QStringLiteral("Tilemason   -   Beta Version 4"), 8);
    // Rows step down 24 pixels from y 32, so the fourth credit sits at 32 + 24 × 3 = 104, above
    // the info label at 128. Mouse tracking lets moves reach the filter with no button held.
    for (int i = 0; i < 4; ++i) {
        credits[i] = centredLabel(this, Credits[i].objectName, QString::fromLatin1(Credits[i].line), 32 + 24 * i);
        credits[i]->setMouseTracking(true);
        credits[i]->installEventFilter(this);
    }
    infoLabel = new QLabel(Hint, this);
    infoLabel->setObjectName(QStringLiteral("Label5"));
    infoLabel->setGeometry(8, 128, 241, 49);
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoLabel->setWordWrap(true);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(88, 184, 81, 25);
    connect(okButton, &QPushButton::clicked, this, &QDialog::close);
}

AboutBox *AboutBox::Show(QWidget *mainWindow)
{
    QPointer<AboutBox> &box = openBox();
    if (!box)
        box = new AboutBox(mainWindow);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // Enter arrives when the pointer comes onto a label and MouseMove while it stays there.
    // Nothing resets the text when the pointer leaves, so the contact of the last credit touched
    // stays shown.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        for (int i = 0; i < 4; ++i) {
            if (watched == credits[i]) {
                infoLabel->setText(QString::fromLatin1(Credits[i].contact));
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tilemason
