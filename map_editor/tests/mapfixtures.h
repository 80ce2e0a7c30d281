#pragma once

#include "map_editor/core/mapfile.h"
#include "testsupport/filecontents.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

using testsupport::readAll;
using testsupport::writeAll;

// The 2 x 2 map used by the file and export examples: (0,0) = 5, (1,0) = 6,
// (0,1) = 7 and (1,1) = -1, an empty cell, named castle.map.
inline tilemason::MapDocument castleMap(const QString &tileSheetPath = QString())
{
    tilemason::MapDocument map;
    map.name = "castle.map";
    map.tileSheetPath = tileSheetPath.toStdString();
    map.grid.resize(2, 2);
    map.grid(0, 0).Tile = 5;
    map.grid(1, 0).Tile = 6;
    map.grid(0, 1).Tile = 7;
    map.grid(1, 1).Tile = -1;
    return map;
}

// Text the map library made, as the bytes a file read back holds.
inline QByteArray asQBytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// Every cell's tile number, column by column, as the map file lists them.
inline std::vector<int> tilesColumnMajor(const tilemason::MapGrid &grid)
{
    std::vector<int> tiles;
    for (int x = 0; x < grid.columns(); ++x)
        for (int y = 0; y < grid.rows(); ++y)
            tiles.push_back(grid(x, y).Tile);
    return tiles;
}
