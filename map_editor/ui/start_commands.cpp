// The main window's file and map commands.
#include "start.h"

#include "tools.h"

namespace tilemason {

void Start::NewMap()
{
    // Until the map properties dialog exists, New keeps the current size.
    MapDefines &d = state();
    d.PropertiesMode = 0;
    editor().ClearMap();
    editor().ApplyProperties();
    editor().ResizeGrid();
    editor().RedrawMap();
    scheduleUpkeep();
}

void Start::SaveMap() {}
void Start::LoadMap() {}
void Start::ExportC() {}
void Start::ExportBitmap() {}
void Start::ShowProperties() {}
void Start::ShowAbout() {}

} // namespace tilemason
