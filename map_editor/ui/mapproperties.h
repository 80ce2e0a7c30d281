#pragma once

#include "core/dialogs.h"
#include "core/mapdefines.h"

#include <QDialog>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tilemason {

// The map properties dialog: the map's name and, for a new map
// (PropertiesMode 0), its size. OK writes MaxX, MaxY and MapName; it never
// touches the grid, which the caller re-creates.
class MapProperties : public QDialog {
    Q_OBJECT
public:
    MapProperties(MapDefines &state, Dialogs &dialogs, QWidget *parent = nullptr);

    // Shows the dialog modally over parent and returns when it has closed.
    static void Show(MapDefines &state, Dialogs &dialogs, QWidget *parent);
    // When set, Show hands the open (non-modal) dialog to this function instead
    // of running it modally, so that tests click through the real dialog.
    static std::function<void(MapProperties &)> driver;

    // True when both custom texts are usable sizes; otherwise tells the user
    // which one is not ("Invalid map width." first) and returns false.
    bool ValidateInfo();

    QLineEdit *txtMapName = nullptr;
    QLineEdit *szCustomX = nullptr;
    QLineEdit *szCustomY = nullptr;
    std::array<QRadioButton *, 5> sz{}; // sz1 .. sz5 ("Custom")
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // Whether a custom box shows the enabled (window) colour rather than grey.
    bool customBoxIsWhite(const QLineEdit *box) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void presetClicked();
    void customClicked();
    void setCustomBoxes(bool enabled, bool white);
    void accepted();

    MapDefines &m_state;
    Dialogs &m_dialogs;
};

} // namespace tilemason
