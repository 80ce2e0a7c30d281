#pragma once

#include <QRect>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace spritemason {

// spritemason's windows place every control at a fixed pixel rectangle; these
// make one with its object name and rectangle.

QGroupBox *groupBox(QWidget *parent, const char *name, const QString &title, QRect rect);
QLabel *label(QWidget *parent, const char *name, const QString &text, QRect rect);
// A push button that Enter does not press unless it is made the default.
QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption, QRect rect);

} // namespace spritemason
