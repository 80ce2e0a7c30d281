// Feeds arbitrary bytes to the Tiled map reader as a map; a tileset file it
// names is a fixed one (XML for .tsx, JSON otherwise). Every cell of a map
// read is looked up in its tilesets, and the map is written back as TMX and
// read again.
#include "common/bytes.h"
#include "tiled/tiledmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const tiled::TilesetLoader load = [](const std::string &path, mason::Error *) -> std::optional<mason::Bytes> {
        const std::string_view text = path.ends_with(".tsx")
            ? "<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" columns=\"2\">"
              "<image source=\"t.png\" width=\"16\" height=\"16\"/></tileset>"
            : "{\"name\":\"j\",\"tilewidth\":16,\"tileheight\":16,\"image\":\"j.png\"}";
        const mason::ByteView bytes = mason::asBytes(text);
        return mason::Bytes(bytes.begin(), bytes.end());
    };
    mason::Error error;
    const std::optional<tiled::Map> map = tiled::parseMap(mason::ByteView(data, size), "/f/map.tmx", load, {}, &error);
    if (!map)
        return 0;
    for (const tiled::Layer &layer : map->layers) {
        if (layer.cells.size() != static_cast<std::size_t>(map->width) * static_cast<std::size_t>(map->height))
            std::abort();
        for (const std::uint32_t gid : layer.cells) {
            const std::optional<tiled::TileRef> ref = tiled::findTile(*map, gid);
            if (ref && (ref->tileset < 0 || static_cast<std::size_t>(ref->tileset) >= map->tilesets.size()))
                std::abort();
        }
    }
    // What the writer makes of a map read is a map the reader takes, with
    // the same cells (names may lose characters XML cannot hold).
    const std::string tmx = tiled::formatTmx(*map);
    const std::optional<tiled::Map> back = tiled::parseMap(mason::asBytes(tmx), "/f/back.tmx", load, {}, &error);
    if (!back || back->layers.size() != map->layers.size())
        std::abort();
    for (std::size_t i = 0; i < map->layers.size(); ++i) {
        if (back->layers[i].cells != map->layers[i].cells)
            std::abort();
    }
    return 0;
}
