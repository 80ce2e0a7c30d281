/*
 * Free helpers that create a group box, a label or a push button as a child of the given parent.
 * Each one sets the control's object name from a Latin-1 C string and places it at a fixed pixel
 * rectangle. Because each control is given a parent, the parent owns and deletes it.
 */
#include "sprite_editor/ui/placedcontrols.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace spritemason {

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &title, QRect rect)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(rect);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, QRect rect)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setGeometry(rect);
    return shown;
}

QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption, QRect rect)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    return button;
}

} // namespace spritemason
