#pragma once

#include "map_editor/core/dialogs.h"

#include "testsupport/scripteddialogs.h"

#include <deque>
#include <optional>
#include <vector>

namespace tilemason {

// The shared scripted dialogs with tilemason's map properties dialog:
// records every request and answers from a queue, never blocking.
class ScriptedDialogs : public Dialogs, public mason::ScriptedDialogs {
public:
    // Answers for the map properties dialog, taken in order; std::nullopt, or
    // an empty queue, is the user pressing Cancel.
    std::deque<std::optional<MapPropertiesAnswer>> propertiesAnswers;
    std::vector<MapPropertiesRequest> propertiesRequests;

    std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) override;
};

} // namespace tilemason
