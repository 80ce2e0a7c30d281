#pragma once

// The inputs of the Game Boy Advance converters as mason reads them from
// files: pictures, tilemason maps with their tile sheets, Tiled maps with
// their tilesets, and fixed palettes, each turned into what gba/convert.h and
// gba/sprites.h take. Every file read is recorded for the dependency file,
// and a file that turns out to be of another known kind is named as such.

#include "common/error.h"
#include "common/image.h"
#include "gba/colour.h"
#include "gba/convert.h"
#include "gba/tiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gba {

// Whether a path names a tilemason map (.map) or a Tiled map (.tmx, .tmj or
// .json), told by its extension whatever its case.
bool isMapFile(std::string_view path);
bool isTiledMapFile(std::string_view path);

// The one place the converters decode a picture (PNG, BMP, GIF or JPEG),
// through the house's reader with its caps; an indexed picture stays
// indexed so that its index 0 can be transparent.
std::optional<mason::Image> loadConverterPicture(const std::string &path, mason::Error *error);

// A tile sheet as the map editor reads one: at most MaxSheetSide pixels a
// side and MaxSheetPixels in all ("no file name" for an empty path).
std::optional<mason::Image> loadTileSheetPicture(const std::string &path, mason::Error *error);

// The tile sheet a map's stored path stands for: that path when something
// is there, otherwise the file of the same name beside the map (maps move
// between machines).
std::string tileSheetOfMap(const std::string &mapPath, const std::string &storedSheetPath);

// A fixed palette: a .pal.bin of an earlier run or a picture whose pixels in
// row order are the entries.
std::optional<std::vector<Colour>> loadFixedPalette(const std::string &path, mason::Error *error);

// What a background conversion reads.
struct BackgroundSources {
    // Pictures, tilemason maps and Tiled maps, in the order of their tiles.
    std::vector<std::string> inputs;
    // The tile sheet of every tilemason map instead of the one it names.
    std::string sheet;
    // The tile layers of the Tiled maps to convert; empty: every one.
    std::vector<std::string> layers;
    Transparency transparency;
};

// Every input as tiles: a picture cut whole, a map drawn from its tile sheet
// (a sheet shared by several maps is decoded once), a Tiled map one input a
// tile layer. `read` gets every file read, in order (a shared sheet once).
std::optional<std::vector<BackgroundInput>> readBackgroundInputs(const BackgroundSources &sources,
                                                                 std::vector<std::string> *read, mason::Error *error);

// The tile layers of a Tiled map as background inputs, one a layer in the
// file's order (only those named in `layers`, when any are). Tiled's flips
// become the tiles' flips, tiles larger than 8 x 8 are cut into the
// console's, GID 0 is an empty cell. What the console cannot show is an
// error naming it: a diagonally flipped (rotated) cell, an image layer or
// tile objects among the layers converted, an unsupported orientation, an
// infinite map. `read` gets every file read (the map, its tileset files and
// pictures).
std::optional<std::vector<BackgroundInput>> readTiledMapInputs(const std::string &path,
                                                               const std::vector<std::string> &layers,
                                                               const Transparency &transparency,
                                                               std::vector<std::string> *read, mason::Error *error);

// Why a file a command could not read is another known kind of file: "F is
// a sprite project, not a map", told from its first bytes (and a map's
// text). `expected` is the noun the command reads ("map", "sprite project",
// "picture"). Nothing when the kind is unknown or is the expected one.
std::optional<std::string> otherFileKind(const std::string &path, std::string_view expected);

} // namespace gba
