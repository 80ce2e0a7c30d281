#include "map_editor/ui/qtdialogs.h"

#include "map_editor/ui/mapproperties.h"

namespace tilemason {

std::optional<MapPropertiesAnswer> QtDialogs::mapProperties(const MapPropertiesRequest &request)
{
    // Runs modally over the parent window, with this object showing the dialog's messages. The
    // answer OK left, or nothing, is returned after exec.
    MapProperties dialog(request, *this, parentWindow());
    dialog.exec();
    return dialog.answer();
}

} // namespace tilemason
