#pragma once

#include "map_editor/core/dialogs.h"

#include "common/ui/qtdialogs.h"

namespace tilemason {

// The program's dialogs: the shared message boxes and file dialogs, and the
// map properties dialog, modal to a parent window.
class QtDialogs : public Dialogs, public mason::QtDialogs {
public:
    using mason::QtDialogs::QtDialogs;

    std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) override;
};

} // namespace tilemason
