// The main window's file and map commands.
#include "start.h"

#include "aboutbox.h"
#include "mapproperties.h"

#include "core/filecommands.h"

namespace tilemason {

void Start::NewMap()
{
    // The map is cleared before the dialog, so even Cancel leaves it cleared.
    guarded([&] {
        state().PropertiesMode = 0;
        editor().ClearMap();
    });
    MapProperties::Show(state(), dialogs(), this);
    guarded([&] {
        editor().ApplyProperties();
        editor().ResizeGrid();
        editor().RedrawMap();
    });
}

void Start::ShowProperties()
{
    state().PropertiesMode = 1;
    MapProperties::Show(state(), dialogs(), this);
    guarded([&] { editor().ApplyProperties(); });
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
    guarded([&] { LoadMapFromPath(editor(), path); });
}

void Start::ExportC()
{
    guarded([&] { tilemason::ExportC(editor()); });
}

void Start::ExportBitmap()
{
    guarded([&] { tilemason::ExportBitmap(editor()); });
}

void Start::ShowAbout()
{
    AboutBox::Show(this);
}

} // namespace tilemason
