#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace tilemason {

// The about box: title and version, four credit lines, and the contact text
// of the credit line the pointer last moved over. Modeless, one at a time.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // Shows the about box beside the editor, or brings the open one forward.
    // Returns the box shown.
    static AboutBox *Show(QWidget *mainWindow);

    static const QString Hint;

    // The controls, with their form names as object names.
    QLabel *titleLabel = nullptr;      // Label1
    std::array<QLabel *, 4> credits{}; // Label2, Label3, Label4, Label6
    QLabel *infoLabel = nullptr;       // Label5: the contact text
    QPushButton *okButton = nullptr;   // OKButton

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AboutBox(QWidget *mainWindow);
};

} // namespace tilemason
