#pragma once

#include "core/mapdefines.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// The 2 x 2 map used by the file and export examples: (0,0) = 5, (1,0) = 6,
// (0,1) = 7 and (1,1) = -1, an empty cell, named castle.map.
inline tilemason::MapDefines castleMap(const QString &tileFile = QString())
{
    tilemason::MapDefines state;
    state.MapName = "castle.map";
    state.TileFile = tileFile;
    state.Grid.resize(2, 2);
    state.Grid(0, 0).Tile = 5;
    state.Grid(1, 0).Tile = 6;
    state.Grid(0, 1).Tile = 7;
    state.Grid(1, 1).Tile = -1;
    return state;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For use inside a test: a failed write fails the test.
inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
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
