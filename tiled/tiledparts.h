#pragma once

#include "tiled/tiledmap.h"

#include <string>
#include <unordered_map>

// What the XML and the JSON readers share: the checks of sizes and numbers,
// and the tileset files read once each.
namespace tiled::parts {

// The map's size checked against the caps before any cell is allocated.
bool checkMapSize(const Map &map, const Limits &limits, mason::Error *error);

// A tile layer must be the map's size (Tiled writes finite layers so).
bool checkLayerSize(const Map &map, const std::string &name, int width, int height, mason::Error *error);

// A tileset's numbers in range.
bool checkTileset(const Tileset &tileset, const Limits &limits, mason::Error *error);

// The state of one parse: the caps, the loader, the external tilesets read
// so far (a map may name one file many times).
struct Context {
    const TilesetLoader &load;
    const Limits &limits;
    std::unordered_map<std::string, Tileset> external;
};

// Reads an external tileset file (XML or JSON, by its first character) for
// the map at `mapPath`; the result is the file's tileset with its image
// resolved against the tileset file, without a first GID.
std::optional<Tileset> loadExternalTileset(Context &context, const std::string &mapPath, const std::string &source,
                                           Map &map, mason::Error *error);

// The tileset document readers, each given the file's path for resolving.
std::optional<Tileset> parseTsx(mason::ByteView bytes, const std::string &path, const Limits &limits,
                                mason::Error *error);
std::optional<Tileset> parseTsj(mason::ByteView bytes, const std::string &path, const Limits &limits,
                                mason::Error *error);

// The map document readers.
std::optional<Map> parseTmx(mason::ByteView bytes, const std::string &path, Context &context, mason::Error *error);
std::optional<Map> parseTmj(mason::ByteView bytes, const std::string &path, Context &context, mason::Error *error);

// Whether the document is XML (first non-blank character '<', after a byte
// order mark); otherwise it is read as JSON.
bool looksLikeXml(mason::ByteView bytes);

// Sorts the tilesets by first GID and checks the map is left whole.
bool finishMap(Map &map, mason::Error *error);

} // namespace tiled::parts
