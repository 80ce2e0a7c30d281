#pragma once

#include "common/bytes.h"
#include "common/error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Maps made in Tiled, in its XML form (.tmx, tilesets .tsx) and its JSON form
// (.tmj or .json, tilesets .tsj): what a Game Boy Advance background can be
// made of, read and checked, and the XML written back for maps that travel
// the other way. XML through pugixml, JSON through nlohmann-json, layer data
// through zlib and libzstd.
namespace tiled {

// The caps every map is checked against before anything is allocated for
// its cells: the house's picture caps applied to the map's size in pixels,
// and a cap on the files themselves.
struct Limits {
    int maxSide = 16384;                                        // pixels across or down
    std::int64_t maxPixels = std::int64_t(1) << 25;             // pixels in all
    std::int64_t maxFileBytes = std::int64_t(64) * 1024 * 1024; // a map or tileset file
};

// The top bits of a cell's global tile ID (GID) are Tiled's flip flags; the
// rest picks the tile. A diagonal flip with a horizontal or vertical one is
// how Tiled rotates a tile by 90 degrees.
constexpr std::uint32_t FlipHorizontal = 0x80000000u;
constexpr std::uint32_t FlipVertical = 0x40000000u;
constexpr std::uint32_t FlipDiagonal = 0x20000000u;
constexpr std::uint32_t RotateHexagonal120 = 0x10000000u;
constexpr std::uint32_t GidMask = 0x0FFFFFFFu;

struct Tileset {
    std::uint32_t firstGid = 0;
    std::string name;
    std::string source; // the external tileset file, as resolved; empty when embedded
    int tileWidth = 0;
    int tileHeight = 0;
    int margin = 0;
    int spacing = 0;
    int tileCount = 0; // as declared (0 when not)
    int columns = 0;   // as declared (0 when not)
    // The one picture the tiles are cut from, resolved against the file that
    // names it; empty for a collection of single pictures.
    std::string image;
    int imageWidth = 0; // as declared (0 when not)
    int imageHeight = 0;
    std::optional<std::uint32_t> transparentColour; // 0xRRGGBB drawn as transparent
};

// A tile layer: its cells row by row, each a GID with its flags.
struct Layer {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> cells;
};

// The map's properties are kept, and written back, in the order of their
// names' UTF-16 code units, the order mason has always written them in.
struct PropertyOrder {
    bool operator()(std::string_view a, std::string_view b) const;
};
using Properties = std::map<std::string, std::string, PropertyOrder>;

struct Map {
    int width = 0; // in cells
    int height = 0;
    int tileWidth = 0; // a cell's size in pixels
    int tileHeight = 0;
    Properties properties;         // the map's own, as text
    std::vector<Tileset> tilesets; // ascending first GIDs
    std::vector<Layer> layers;     // every tile layer, groups opened, in the file's order
    // What the map holds that a background cannot show, each named
    // ("image layer \"sky\""), for the caller to refuse when it matters.
    std::vector<std::string> unsupported;
    std::vector<std::string> files; // every file read: the map and its external tilesets
};

// Reads the bytes of an external tileset: the file, or an error.
using TilesetLoader = std::function<std::optional<mason::Bytes>(const std::string &path, mason::Error *error)>;

// Parses a map's bytes (XML or JSON, told apart by the first character).
// `path` is the map's own path, against which tileset files and pictures are
// resolved; external tilesets are read through `load`. Orthogonal, finite
// maps only: an isometric, staggered or hexagonal map, an infinite one, and
// layer data in chunks are refused, naming what is not supported. Fails
// with one line that says why.
std::optional<Map> parseMap(mason::ByteView bytes, const std::string &path, const TilesetLoader &load,
                            const Limits &limits, mason::Error *error);

// Reads a map file and its external tilesets from disk (regular files only,
// each within the file cap).
std::optional<Map> loadMap(const std::string &path, const Limits &limits, mason::Error *error);

// Where a GID's tile is: the tileset's position in Map::tilesets and the
// tile's ID within it. Nothing for GID 0 (an empty cell, flags ignored) or a
// GID before the first tileset or past the last one's declared tiles.
struct TileRef {
    int tileset = -1;
    int tile = 0;
};
std::optional<TileRef> findTile(const Map &map, std::uint32_t gid);

// A map as TMX (UTF-8 text): orientation orthogonal, its properties as
// strings, every tileset embedded (image source written as given), every
// layer as CSV.
std::string formatTmx(const Map &map);

} // namespace tiled
