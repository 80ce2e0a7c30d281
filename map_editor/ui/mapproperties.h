#pragma once

#include "map_editor/core/dialogs.h"
#include "map_editor/core/mapdefines.h"

#include <QDialog>

#include <array>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tilemason {

// The map properties dialog: the map's name and, for a new map, its size.
// It changes no state: OK leaves the chosen name and size in answer(), and
// the caller (through Dialogs::mapProperties) applies them.
class MapProperties : public QDialog {
    Q_OBJECT
public:
    // dialogs shows the message of a refused custom size.
    MapProperties(const MapPropertiesRequest &request, Dialogs &dialogs, QWidget *parent = nullptr);

    // What OK chose; nothing until OK, and nothing after Cancel.
    const std::optional<MapPropertiesAnswer> &answer() const { return m_answer; }

    // True when both custom texts are usable sizes; otherwise tells the user
    // which one is not ("Invalid map width." first) and returns false.
    bool ValidateInfo();

    // The controls, with their form names as object names.
    QLineEdit *nameBox = nullptr;                // txtMapName
    QLineEdit *customWidthBox = nullptr;         // szCustomX
    QLineEdit *customHeightBox = nullptr;        // szCustomY
    std::array<QRadioButton *, 5> sizeOptions{}; // sz1 .. sz5 (the last is "Custom")
    QPushButton *okButton = nullptr;             // cmdOK
    QPushButton *cancelButton = nullptr;         // cmdCancel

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

    MapPropertiesRequest m_request;
    Dialogs &m_dialogs;
    std::optional<MapPropertiesAnswer> m_answer;
};

} // namespace tilemason
