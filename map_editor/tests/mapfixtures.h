#pragma once

#include "core/mapdefines.h"

// The 2 x 2 map used by the file and export examples: (0,0) = 5, (1,0) = 6,
// (0,1) = 7 and (1,1) = -1, an empty cell, named castle.map.
inline tilemason::MapDefines castleMap(const QString &tileFile = QString())
{
    tilemason::MapDefines state;
    state.MapName = "castle.map";
    state.TileFile = tileFile;
    state.MaxX = 1;
    state.MaxY = 1;
    state.Grid.resize(2, 2);
    state.Grid(0, 0).Tile = 5;
    state.Grid(1, 0).Tile = 6;
    state.Grid(0, 1).Tile = 7;
    state.Grid(1, 1).Tile = -1;
    return state;
}
