/*
 * Adds the map properties dialog to the shared scripted dialogs: each request is recorded, then
 * answered from the front of propertiesAnswers.
 */
#include "map_editor/tests/support/scriptedmapdialogs.h"

namespace tilemason {

std::optional<MapPropertiesAnswer> ScriptedDialogs::mapProperties(const MapPropertiesRequest &request)
{
    propertiesRequests.push_back(request);
    return mason::takeAnswer(propertiesAnswers, std::optional<MapPropertiesAnswer>());
}

} // namespace tilemason
