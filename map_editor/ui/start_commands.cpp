// The main window's file and map commands.
#include "start.h"

#include "aboutbox.h"

#include "core/filecommands.h"

namespace tilemason {

void Start::NewMap()
{
    guarded([&] { editor().NewMap(); });
}

void Start::ShowProperties()
{
    guarded([&] { editor().ShowProperties(); });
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
