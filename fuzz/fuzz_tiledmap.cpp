// Feeds arbitrary bytes to the Tiled map reader as a map; a tileset file it
// names is a fixed one (XML for .tsx, JSON otherwise). Every cell of a map
// read is looked up in its tilesets.
#include "gba/tiled/tiledmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const tiled::TilesetLoader load = [](const QString &path, QString *) -> std::optional<QByteArray> {
        if (path.endsWith(QLatin1String(".tsx")))
            return QByteArray(
                "<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" columns=\"2\">"
                "<image source=\"t.png\" width=\"16\" height=\"16\"/></tileset>");
        return QByteArray("{\"name\":\"j\",\"tilewidth\":16,\"tileheight\":16,\"image\":\"j.png\"}");
    };
    QString error;
    const std::optional<tiled::Map> map = tiled::parseMap(bytes, QStringLiteral("/f/map.tmx"), load, {}, &error);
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
    return 0;
}
