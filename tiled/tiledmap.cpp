/*
 * Reads a Tiled map from bytes or from disk, checks its sizes and tileset numbers against the caps
 * in Limits, and finds the tileset behind a cell's GID. parseMap sends the bytes to the XML or the
 * JSON reader by their first non-blank character. It gives either reader a Context holding the
 * loader, the caps and the external tilesets read so far, and the readers call the checks and
 * loadExternalTileset here. finishMap then sorts the tilesets by first GID, the order findTile
 * walks. loadMap supplies a disk loader bounded by the file cap and lists the map's own path first
 * in Map::files.
 */
#include "tiled/tiledmap.h"

#include "common/filebytes.h"
#include "common/text.h"
#include "tiled/filetext.h"
#include "tiled/tiledparts.h"

#include <algorithm>
#include <limits>

namespace tiled {

using mason::concat;
using mason::fail;

bool PropertyOrder::operator()(std::string_view a, std::string_view b) const
{
    // Delegates to text::utf16Less, so Properties keys follow that function's order rather than
    // the byte order std::string would give.
    return text::utf16Less(a, b);
}

namespace parts {

bool checkMapSize(const Map &map, const Limits &limits, mason::Error *error)
{
    // Sizes are refused before any product is taken: a negative side would make the products below
    // negative and slip under every cap.
    if (map.width <= 0 || map.height <= 0)
        return fail(error, concat("the map is ", map.width, " x ", map.height, " cells; both must be at least 1"));
    if (map.tileWidth <= 0 || map.tileHeight <= 0)
        return fail(
            error,
            concat("the map's tiles are ", map.tileWidth, " x ", map.tileHeight, " pixels; both must be at least 1"));
    // Each factor fits an int, so the products fit 64 bits.
    const std::int64_t width = std::int64_t(map.width) * map.tileWidth;
    const std::int64_t height = std::int64_t(map.height) * map.tileHeight;
    // With the default caps (16384 a side, 2^25 in all), 2048 x 2048 cells of 8 x 8 pixels give
    // 16384 x 16384 pixels. Each side passes, but the 268435456 pixels in all do not, so the map
    // is refused.
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        return fail(error,
                    concat("the map is ", map.width, " x ", map.height, " cells (", width, " x ", height,
                           " pixels), more than the ", limits.maxSide, " pixels a side and ", limits.maxPixels,
                           " in all that are taken"));
    return true;
}

bool checkLayerSize(const Map &map, const std::string &name, int width, int height, mason::Error *error)
{
    // Only an exact match passes; a layer smaller or larger than the map in either direction is
    // refused, with its name.
    if (width != map.width || height != map.height)
        return fail(
            error,
            concat("layer \"", name, "\" is ", width, " x ", height, " cells, the map ", map.width, " x ", map.height));
    return true;
}

bool checkTileset(const Tileset &tileset, const Limits &limits, mason::Error *error)
{
    const std::string name = concat("tileset \"", tileset.name, "\"");
    if (tileset.tileWidth <= 0 || tileset.tileHeight <= 0 || tileset.tileWidth > limits.maxSide
        || tileset.tileHeight > limits.maxSide)
        return fail(error, concat(name, " has tiles of ", tileset.tileWidth, " x ", tileset.tileHeight, " pixels"));
    if (tileset.margin < 0 || tileset.spacing < 0 || tileset.margin > limits.maxSide
        || tileset.spacing > limits.maxSide)
        return fail(
            error, concat(name, " has a margin of ", tileset.margin, " and a spacing of ", tileset.spacing, " pixels"));
    // Counts and image sides only need to be non-negative, 0 standing for not declared; the image
    // sides are capped too, but not the image's area.
    if (tileset.tileCount < 0 || tileset.columns < 0 || tileset.imageWidth < 0 || tileset.imageHeight < 0
        || tileset.imageWidth > limits.maxSide || tileset.imageHeight > limits.maxSide)
        return fail(error, concat(name, " declares a size out of range"));
    return true;
}

bool looksLikeXml(mason::ByteView bytes)
{
    // A UTF-8 byte order mark is skipped, then only space, tab, CR and LF count as blank. Empty or
    // all-blank input gives false and so goes to the JSON reader, which reports it.
    std::size_t i = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

std::optional<Tileset> loadExternalTileset(Context &context, const std::string &mapPath, const std::string &source,
                                           Map &map, mason::Error *error)
{
    // The cache is keyed by the resolved path, so sources written differently that resolve to the
    // same file are read once; a cache hit adds nothing to map.files.
    const std::string path = text::resolveAgainst(mapPath, source);
    const auto known = context.external.find(path);
    if (known != context.external.end())
        return known->second;
    mason::Error reason;
    const std::optional<mason::Bytes> bytes = context.load(path, &reason);
    if (!bytes) {
        fail(error, concat("cannot read the tileset ", path, ": ", reason));
        return std::nullopt;
    }
    // The path is recorded as soon as the file is read, before parsing; the tileset reader is
    // chosen by the same first-character test as the map's.
    map.files.push_back(path);
    std::optional<Tileset> tileset = looksLikeXml(*bytes) ? parseTsx(*bytes, path, context.limits, &reason)
                                                          : parseTsj(*bytes, path, context.limits, &reason);
    if (!tileset) {
        fail(error, concat("tileset ", path, ": ", reason));
        return std::nullopt;
    }
    // The cached copy carries the resolved source but no first GID; the caller sets that for each
    // reference, since a map may name one file many times.
    tileset->source = path;
    context.external.emplace(path, *tileset);
    return tileset;
}

bool finishMap(Map &map, mason::Error *error)
{
    // stable_sort keeps tilesets with equal first GIDs in file order; findTile, walking backwards,
    // then takes the later of them.
    std::stable_sort(map.tilesets.begin(), map.tilesets.end(),
                     [](const Tileset &a, const Tileset &b) { return a.firstGid < b.firstGid; });
    for (const Tileset &tileset : map.tilesets) {
        // Checked after sorting, whichever reader built the map: every first GID must lie in 1 to
        // GidMask (268435455).
        if (tileset.firstGid == 0 || tileset.firstGid > GidMask)
            return fail(
                error,
                concat("tileset \"", tileset.name, "\" has the first GID ", tileset.firstGid, ", outside 1-", GidMask));
    }
    return true;
}

} // namespace parts

std::optional<Map> parseMap(mason::ByteView bytes, const std::string &path, const TilesetLoader &load,
                            const Limits &limits, mason::Error *error)
{
    // A fresh Context per parse, so the external tileset cache lasts only for this map; it holds
    // references to load and limits, which outlive it here.
    parts::Context context{load, limits, {}};
    std::optional<Map> map = parts::looksLikeXml(bytes) ? parts::parseTmx(bytes, path, context, error)
                                                        : parts::parseTmj(bytes, path, context, error);
    if (map && !parts::finishMap(*map, error))
        return std::nullopt;
    return map;
}

std::optional<Map> loadMap(const std::string &path, const Limits &limits, mason::Error *error)
{
    const std::optional<mason::Bytes> bytes = mason::loadFileBytes(path, limits.maxFileBytes, error);
    if (!bytes)
        return std::nullopt;
    // The lambda captures limits by reference, which stays valid because parseMap is done with the
    // loader before loadMap returns; each tileset file gets the same byte cap as the map.
    const TilesetLoader load = [&limits](const std::string &file, mason::Error *reason) {
        return mason::loadFileBytes(file, limits.maxFileBytes, reason);
    };
    std::optional<Map> map = parseMap(*bytes, path, load, limits, error);
    if (map)
        map->files.insert(map->files.begin(), path);
    return map;
}

std::optional<TileRef> findTile(const Map &map, std::uint32_t gid)
{
    // Flags are stripped first, so a GID whose low 28 bits are 0 is an empty cell whatever its
    // flags: 0x80000000 gives nothing.
    const std::uint32_t id = gid & GidMask;
    if (id == 0)
        return std::nullopt;
    // Walking from the last tileset back, the first whose first GID is not above id is the one
    // with the greatest such GID, given the ascending order. With first GIDs 1 (64 tiles declared)
    // and 65, GID 70 gives tileset 1, tile 5; GID 40 gives tileset 0, tile 39.
    for (std::size_t i = map.tilesets.size(); i-- > 0;) {
        const Tileset &tileset = map.tilesets[i];
        if (tileset.firstGid > id)
            continue;
        const std::uint32_t tile = id - tileset.firstGid;
        // A tile past a declared count yields nothing rather than falling back to an earlier
        // tileset; with no count declared (0), any tile is accepted.
        if (tileset.tileCount > 0 && tile >= static_cast<std::uint32_t>(tileset.tileCount))
            return std::nullopt;
        if (tile > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return TileRef{static_cast<int>(i), static_cast<int>(tile)};
    }
    return std::nullopt;
}

} // namespace tiled
