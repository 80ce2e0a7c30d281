#pragma once

#include "map_editor/core/mapdefines.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tilemason {

// A .map file is five text lines ended by CR LF:
//   1  the tile bitmap's full path
//   2  MaxX, written " 31 " (sign position, digits, one space)
//   3  MaxY, the same way
//   4  every cell's tile number followed by a comma, column by column
//   5  the map's name
// Paths and names are stored as UTF-8.

// What a map file says, before its tile bitmap is known.
struct MapFileData {
    QString tileFile;
    Integer maxX = 0;
    Integer maxY = 0;
    QByteArray tileList;         // line 4 as read
    std::optional<QString> name; // line 5; unset for a four-line file
};

// The file name without its directory; both '/' and '\' separate directories
// so that maps written on other systems name themselves correctly.
QString fileNameOfPath(const QString &path);

// The name a map without a name line gets: the file name without directory,
// cut before its first '.' ("/home/u/my.level.map" gives "my").
QString mapNameFromPath(const QString &path);

// The bytes a save writes for the map in `state`, with `name` on line 5.
QByteArray formatMapFile(const MapDefines &state, const QString &name);

// Reads the five (or four) lines. Refuses malformed numbers and sizes outside
// 1..MaxGridCells cells a side; the reason goes to *error.
std::optional<MapFileData> parseMapFile(const QByteArray &bytes, QString *error);

// Fills a (maxX + 1) x (maxY + 1) grid from line 4, rebuilding SrcX/SrcY for a
// tile bitmap `sheetWidth` pixels wide. Short lists are padded the way the
// editor always has: after a final comma with tile 0, otherwise by repeating
// the last entry; extra entries are ignored.
std::optional<MapGrid> buildGrid(const MapFileData &data, int sheetWidth, QString *error);

// Reads a map file from disk and parses it, without its tile bitmap (for
// programs that find the bitmap themselves). Files larger than any map the
// editor writes are refused before they are read.
std::optional<MapFileData> loadMapFileData(const QString &path, QString *error);

// A map read completely, tile bitmap included, ready to replace the editor's.
struct LoadedMap {
    MapFileData file;
    MapGrid grid;
    QString name; // line 5, or derived from the path
    QImage tiles;
};

// Reads a map file from disk and loads its tile bitmap. Nothing of the
// editor's state is touched, so a failure leaves the previous map in place.
std::optional<LoadedMap> loadMapFile(const QString &path, QString *error);

// Makes `map` the editor's map: tile file, size, grid, name and sheet size.
void applyLoadedMap(MapDefines &state, const LoadedMap &map);

// Writes the map to path with `name` on line 5, through a temporary file.
bool saveMapFile(const QString &path, const MapDefines &state, const QString &name, QString *error);

} // namespace tilemason
