#pragma once

#include "common/error.h"
#include "map_editor/core/mapfile.h"
#include "tiled/tiledmap.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// tilemason maps to Tiled maps and back: what mason's map-to-tmx and
// tmx-to-map do between reading their inputs and writing their output.
// Messages name the files as the commands were given them.
namespace tiled {

// A tile sheet picture's size in pixels.
struct SheetSize {
    int width = 0;
    int height = 0;
};

// Reads the picture of a tile sheet, as tilemason reads one, for its size;
// nothing, with the reason, when it cannot.
using SheetSizeReader = std::function<std::optional<SheetSize>(const std::string &path, mason::Error *error)>;

// A tilemason map as a Tiled map: one tile layer (named as the map) of 8 x 8
// tiles, one tileset (named as its picture, without the last extension) that
// names the map's tile sheet by its path from the folder of `outputPath`
// ("-" for standard output: the working folder), empty cells as GID 0, and
// the map's name as the map's "name" property. `data` is the map file at
// `mapPath` as read, `sheetPath` its tile sheet as found and `sheet` that
// picture's size. A cell whose tile is not on the sheet is an error naming
// it.
std::optional<Map> tiledMapFromMapFile(const std::string &mapPath, const tilemason::MapFileData &data,
                                       const std::string &sheetPath, SheetSize sheet, const std::string &outputPath,
                                       mason::Error *error);

// A tilemason map made of a Tiled map, and every file it came from (the map,
// its tileset files and the tile sheet), for the clash check before it is
// written.
struct MapFileFromTiled {
    tilemason::MapDocument document;
    std::vector<std::string> read;
};

// One tile layer of the Tiled map read from `path` as a tilemason map: the
// layer named `layer`, or the map's only one. The layer must use one
// tileset of 8 x 8 tiles without margin or spacing, and no flipped tile;
// that tileset's picture, read through `readSheet`, becomes the map's tile
// sheet (by its absolute path) and must hold every tile used. The map is
// named by its "name" property, or after its file.
std::optional<MapFileFromTiled> mapFileFromTiledMap(const std::string &path, const Map &map,
                                                    const std::optional<std::string> &layer,
                                                    const SheetSizeReader &readSheet, mason::Error *error);

// The file name without its folder and its last extension ("a/b.c.png" gives
// "b.c").
std::string completeBaseName(const std::string &path);

// A path made absolute against the working folder and cleaned.
std::string absolutePath(const std::string &path);

// How `file` is reached from `folder`, both made absolute: "sheet.png"
// beside it, "../tiles/sheet.png" elsewhere, "." for the folder itself.
std::string relativePath(const std::string &folder, const std::string &file);

} // namespace tiled
