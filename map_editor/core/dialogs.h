#pragma once

#include "map_editor/core/mapdefines.h"

#include "common/dialogs.h"

#include <QString>

#include <optional>

namespace tilemason {

// The shared words of message boxes and file dialogs.
using namespace mason::dialogtypes;

// The program's own name, which a few of its boxes have as their title.
inline const QString ApplicationTitle = QStringLiteral("tilemason");

// What the map properties dialog opens with: the map's name and size, and
// whether the size may change (New) or only the name (Properties).
struct MapPropertiesRequest {
    QString mapName;
    Integer maxX = 0;
    Integer maxY = 0;
    PropertiesOpening opening = PropertiesOpening::ByNew;
};

// What the map properties dialog's OK gives: the name and the last column
// and row indices. A size the dialog refused comes back unchanged.
struct MapPropertiesAnswer {
    QString mapName;
    Integer maxX = 0;
    Integer maxY = 0;
};

// Every modal question of tilemason goes through this interface: the program
// hands the windows a widget implementation, tests hand them a scripted one.
class Dialogs : public virtual mason::Dialogs {
public:
    // Shows text in a box with an Ok button. Every box of tilemason blocks
    // all of its windows until it is closed.
    void inform(const QString &text, const QString &title, MessageIcon icon)
    {
        message({text, title, icon, MessageButtons::Ok, MessageModality::Application});
    }

    // Shows the map properties dialog and returns what OK chose, or nothing
    // when the user cancels.
    virtual std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) = 0;
};

} // namespace tilemason
