#pragma once

#include "common/error.h"
#include "map_editor/core/mapdefines.h"
#include "map_editor/core/mapfile.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tilemason {

// The map file at the editor's edge. The file's own code works on plain
// UTF-8 text and knows nothing of pictures; the editor holds its text as
// QString and draws from a QImage of the tile sheet. These convert between
// the two.

// A map read completely, tile sheet included, ready to replace the editor's.
struct LoadedMap {
    MapDocument document;
    QImage tileSheet; // RGB32, as Load Tiles loads it
};

// Reads a map file from disk and loads its tile sheet. Nothing of the
// editor's state is touched, so a failure leaves the previous map in place.
std::optional<LoadedMap> loadMapFile(const QString &path, mason::Error *error);

// Makes `map` the editor's map: tile file, size, grid, name and sheet size.
void applyLoadedMap(MapDefines &state, const LoadedMap &map);

// The editor's map as its file holds it, under the name it has now.
MapDocument mapDocument(const MapDefines &state);

} // namespace tilemason
