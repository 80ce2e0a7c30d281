// The main window's file and map commands.
#include "map_editor/ui/start.h"

#include "map_editor/ui/aboutbox.h"

#include "map_editor/core/filecommands.h"

namespace tilemason {

void Start::NewMap()
{
    guarded([&] {
        // The map is cleared only when saveChangesFirst returns true; when it returns false the
        // current map and its unsaved changes are left as they are.
        if (saveChangesFirst(editor()))
            editor().NewMap();
    });
}

void Start::showProperties()
{
    guarded([&] { editor().showProperties(); });
}

void Start::SaveMap()
{
    guarded([&] { tilemason::SaveMap(editor()); });
}

void Start::LoadMap()
{
    guarded([&] { tilemason::LoadMap(editor()); });
}

void Start::openMapFile(const QString &path)
{
    guarded([&] { loadMapFromPath(editor(), path); });
}

void Start::exportC()
{
    guarded([&] { tilemason::exportC(editor()); });
}

void Start::exportBitmap()
{
    guarded([&] { tilemason::exportBitmap(editor()); });
}

// This is the one command here that does not go through guarded, so no upkeep is scheduled after
// the about box.
void Start::ShowAbout()
{
    AboutBox::Show(this);
}

} // namespace tilemason
