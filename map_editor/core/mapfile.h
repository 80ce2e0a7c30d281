#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "map_editor/core/mapgrid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tilemason {

// A .map file is five text lines ended by CR LF:
//   1  the tile sheet's full path
//   2  MaxX, written " 31 " (sign position, digits, one space)
//   3  MaxY, the same way
//   4  every cell's tile number followed by a comma, column by column
//   5  the map's name
// Paths and names are stored as UTF-8. This part of the editor needs no Qt:
// mason reads and writes maps with it too.

// The largest tile sheet a map may name: each side must fit the editor's
// 16-bit integers, and the pixel count is capped so a hostile header cannot
// make a reader allocate gigabytes.
constexpr int MaxSheetSide = 32767;
constexpr std::int64_t MaxSheetPixels = std::int64_t(64) * 1024 * 1024;

// A map as its file holds it: a name, the path of its tile sheet and the
// cells. A new document is what the editor starts with: 32 x 32 cells of
// tile 0, named "New", without a tile sheet.
struct MapDocument {
    std::string name = "New";
    std::string tileSheetPath;
    MapGrid grid{32, 32};
};

// What a map file says, before its tile sheet is known. Text is UTF-8.
struct MapFileData {
    std::string tileSheetPath;
    Integer maxX = 0;
    Integer maxY = 0;
    std::string tileList;            // line 4 as read
    std::optional<std::string> name; // line 5; unset for a four-line file
};

// The file name without its directory; both '/' and '\' separate directories
// so that maps written on other systems name themselves correctly.
std::string fileNameOfPath(std::string_view path);

// The name a map without a name line gets: the file name without directory,
// cut before its first '.' ("/home/u/my.level.map" gives "my").
std::string mapNameFromPath(std::string_view path);

// The bytes a save writes for the map: its tile sheet path, size and cells,
// and its name on line 5.
std::string formatMapFile(const MapDocument &map);

// Reads the five (or four) lines. Refuses malformed numbers and sizes outside
// 1..MaxGridCells cells a side; the reason goes to *error. The path and the
// name come out as UTF-8: a line that is not UTF-8 was written by an older
// program in 8-bit Latin-1 and is read as such.
std::optional<MapFileData> parseMapFile(mason::ByteView bytes, mason::Error *error);

// Fills a (maxX + 1) x (maxY + 1) grid from line 4, rebuilding SrcX/SrcY for a
// tile sheet `sheetWidth` pixels wide. Short lists are padded the way the
// editor always has: after a final comma with tile 0, otherwise by repeating
// the last entry; extra entries are ignored.
std::optional<MapGrid> buildGrid(const MapFileData &data, int sheetWidth, mason::Error *error);

// Reads a map file from disk and parses it, without its tile sheet (for
// programs that find the sheet themselves). Files larger than any map the
// editor writes are refused before they are read.
std::optional<MapFileData> loadMapFileData(const std::string &path, mason::Error *error);

// Reads the tile sheet at `path` for a map being loaded and gives its width in
// pixels, or nothing with the reason in *error. Each program reads pictures
// its own way: the editor keeps the picture it read, mason only needs the size.
using TileSheetReader = std::function<std::optional<int>(const std::string &path, mason::Error *error)>;

// Reads a map file from disk and its tile sheet through `readSheet`, and fills
// the grid for that sheet: a map read completely, named by its line 5 or else
// by its path. Nothing is returned unless all of it could be read, so a
// caller that replaces its map only with a result keeps it on a failure.
std::optional<MapDocument> loadMapDocument(const std::string &path, const TileSheetReader &readSheet,
                                           mason::Error *error);

// Writes formatMapFile to path through a temporary file.
bool saveMapFile(const std::string &path, const MapDocument &map, mason::Error *error);

} // namespace tilemason
