#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Maps made in Tiled, in its XML form (.tmx, tilesets .tsx) and its JSON form
// (.tmj or .json, tilesets .tsj): what a Game Boy Advance background can be
// made of, read and checked, and the XML written back for maps that travel
// the other way. Only Qt's Core module, zlib and libzstd are used.
namespace tiled {

// The caps every map is checked against before anything is allocated for
// its cells: the house's picture caps applied to the map's size in pixels,
// and a cap on the files themselves.
struct Limits {
    int maxSide = 16384;                            // pixels across or down
    qint64 maxPixels = qint64(1) << 25;             // pixels in all
    qint64 maxFileBytes = qint64(64) * 1024 * 1024; // a map or tileset file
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
    QString name;
    QString source; // the external tileset file, as resolved; empty when embedded
    int tileWidth = 0;
    int tileHeight = 0;
    int margin = 0;
    int spacing = 0;
    int tileCount = 0; // as declared (0 when not)
    int columns = 0;   // as declared (0 when not)
    // The one picture the tiles are cut from, resolved against the file that
    // names it; empty for a collection of single pictures.
    QString image;
    int imageWidth = 0; // as declared (0 when not)
    int imageHeight = 0;
    std::optional<std::uint32_t> transparentColour; // 0xRRGGBB drawn as transparent
};

// A tile layer: its cells row by row, each a GID with its flags.
struct Layer {
    QString name;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> cells;
};

struct Map {
    int width = 0; // in cells
    int height = 0;
    int tileWidth = 0; // a cell's size in pixels
    int tileHeight = 0;
    QMap<QString, QString> properties; // the map's own, as text
    std::vector<Tileset> tilesets;     // ascending first GIDs
    std::vector<Layer> layers;         // every tile layer, groups opened, in the file's order
    // What the map holds that a background cannot show, each named
    // ("image layer \"sky\""), for the caller to refuse when it matters.
    QStringList unsupported;
    QStringList files; // every file read: the map and its external tilesets
};

// Reads the bytes of an external tileset: the file, or an error.
using TilesetLoader = std::function<std::optional<QByteArray>(const QString &path, QString *error)>;

// Parses a map's bytes (XML or JSON, told apart by the first character).
// `path` is the map's own path, against which tileset files and pictures are
// resolved; external tilesets are read through `load`. Orthogonal, finite
// maps only: an isometric, staggered or hexagonal map, an infinite one, and
// layer data in chunks are refused, naming what is not supported. Fails
// with one line that says why.
std::optional<Map> parseMap(const QByteArray &bytes, const QString &path, const TilesetLoader &load,
                            const Limits &limits, QString *error);

// Reads a map file and its external tilesets from disk (regular files only,
// each within the file cap).
std::optional<Map> loadMap(const QString &path, const Limits &limits, QString *error);

// Where a GID's tile is: the tileset's position in Map::tilesets and the
// tile's ID within it. Nothing for GID 0 (an empty cell, flags ignored) or a
// GID before the first tileset or past the last one's declared tiles.
struct TileRef {
    int tileset = -1;
    int tile = 0;
};
std::optional<TileRef> findTile(const Map &map, std::uint32_t gid);

// A map as TMX: orientation orthogonal, its properties as strings, every
// tileset embedded (image source written as given), every layer as CSV.
QByteArray formatTmx(const Map &map);

} // namespace tiled
