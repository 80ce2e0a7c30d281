#pragma once

#include "tiled/tiledmap.h"

#include <QHash>

// What the XML and the JSON readers share: the checks of sizes and numbers,
// paths resolved against the file that names them, and the tileset files
// read once each.
namespace tiled::parts {

bool fail(QString *error, const QString &message);

// `relative` as named inside `file`: an absolute path stays, a relative one
// is taken from the file's folder. Both cleaned.
QString resolveAgainst(const QString &file, const QString &relative);

// The map's size checked against the caps before any cell is allocated.
bool checkMapSize(const Map &map, const Limits &limits, QString *error);

// A tile layer must be the map's size (Tiled writes finite layers so).
bool checkLayerSize(const Map &map, const QString &name, int width, int height, QString *error);

// A tileset's numbers in range.
bool checkTileset(const Tileset &tileset, const Limits &limits, QString *error);

// "#RRGGBB", "RRGGBB" or "#AARRGGBB" as 0xRRGGBB.
std::optional<std::uint32_t> parseColour(QString text);

// The state of one parse: the caps, the loader, the external tilesets read
// so far (a map may name one file many times).
struct Context {
    const TilesetLoader &load;
    const Limits &limits;
    QHash<QString, Tileset> external;
};

// Reads an external tileset file (XML or JSON, by its first character) for
// the map at `mapPath`; the result is the file's tileset with its image
// resolved against the tileset file, without a first GID.
std::optional<Tileset> loadExternalTileset(Context &context, const QString &mapPath, const QString &source, Map &map,
                                           QString *error);

// The tileset document readers, each given the file's path for resolving.
std::optional<Tileset> parseTsx(const QByteArray &bytes, const QString &path, const Limits &limits, QString *error);
std::optional<Tileset> parseTsj(const QByteArray &bytes, const QString &path, const Limits &limits, QString *error);

// The map document readers.
std::optional<Map> parseTmx(const QByteArray &bytes, const QString &path, Context &context, QString *error);
std::optional<Map> parseTmj(const QByteArray &bytes, const QString &path, Context &context, QString *error);

// Whether the document is XML (first non-blank character '<', after a byte
// order mark); otherwise it is read as JSON.
bool looksLikeXml(const QByteArray &bytes);

// Sorts the tilesets by first GID and checks the map is left whole.
bool finishMap(Map &map, QString *error);

} // namespace tiled::parts
