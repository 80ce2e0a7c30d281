/*
 * Converts between a tilemason map and a Tiled map, with the path helpers this needs.
 * tiledMapFromMapFile builds the grid through tilemason, then makes a map with one 8 × 8 tileset,
 * whose image path is written relative to the output's folder, and one layer whose GIDs are tile +
 * 1. mapFileFromTiledMap goes the other way: it picks a layer and checks in one pass that every
 * tile comes from a single tileset and none is flipped. It then reads that tileset's picture
 * through the caller's reader for its size, and only then fills the grid. Paths are made absolute
 * against the working folder with getcwd and cleaned with text::cleanPath before they are compared
 * or stored.
 */
#include "tiled/maptiled.h"

#include "common/text.h"
#include "tiled/filetext.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tiled {

using mason::concat;
using mason::fail;

namespace {

std::string layerLabel(const std::string &path, const std::string &layer)
{
    return concat(path, " layer \"", layer, '"');
}

// "the tile layers" of a message: every name, quoted.
std::string layerNames(const Map &map)
{
    std::string names;
    for (const Layer &layer : map.layers)
        names += concat(names.empty() ? "" : ", ", '"', layer.name, '"');
    return names;
}

// "PATH layer "ground", cell (3, 4)": where a message points.
std::string cellText(const std::string &path, const Layer &layer, std::size_t index)
{
    // Index to (x, y) in row order: width 10 and index 34 give cell (4, 3); width must be nonzero.
    const auto width = static_cast<std::size_t>(layer.width);
    return concat(layerLabel(path, layer.name), ", cell (", index % width, ", ", index / width, ')');
}

std::string gidProblem(const Map &map, std::uint32_t gid)
{
    // The flip and rotation bits are masked off, so the message shows the GID alone.
    const std::uint32_t id = gid & GidMask;
    if (map.tilesets.empty())
        return concat("holds GID ", id, ", but the map has no tileset");
    return concat("holds GID ", id, ", past every tileset");
}

std::string currentFolder()
{
    std::string buffer(256, '\0');
    // getcwd fails with ERANGE when the buffer is too small; the buffer doubles from 256 bytes and
    // gives up after a 2 MiB try, returning "" as it does on any other error.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (std::size_t(1) << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    // getcwd writes a NUL-terminated string, so the buffer is cut at its first NUL.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

// The parts of a cleaned absolute path between its slashes.
std::vector<std::string_view> partsOf(std::string_view path)
{
    // Empty parts from a leading or doubled slash are skipped; the views point into `path`, which
    // must outlive them.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folder of a file's absolute path.
std::string folderOf(const std::string &path)
{
    // An empty path gives "" back; a file at the root such as "/a" gives "/", not "".
    const std::string absolute = absolutePath(path);
    const std::size_t slash = absolute.rfind('/');
    if (slash == std::string::npos)
        return absolute;
    return slash == 0 ? std::string("/") : absolute.substr(0, slash);
}

// The one tile layer a conversion takes: the one named, or the only one.
const Layer *chooseLayer(const std::string &path, const Map &map, const std::optional<std::string> &name,
                         mason::Error *error)
{
    // Every layer is scanned, so that a second layer with the same name is caught as an error
    // rather than the first being taken.
    if (name) {
        const Layer *chosen = nullptr;
        for (const Layer &candidate : map.layers) {
            if (candidate.name != *name)
                continue;
            if (chosen) {
                fail(error, concat(path, " has several tile layers named \"", *name, '"'));
                return nullptr;
            }
            chosen = &candidate;
        }
        if (!chosen)
            fail(error,
                 concat(path, " has no tile layer named \"", *name,
                        "\" (its tile layers: ", map.layers.empty() ? std::string("none") : layerNames(map), ')'));
        return chosen;
    }
    // Without a name the map must have exactly one tile layer; otherwise the message lists them
    // and points to --layer.
    if (map.layers.size() == 1)
        return &map.layers.front();
    if (map.layers.empty())
        fail(error, concat(path, " has no tile layer"));
    else
        fail(error,
             concat(path, " has ", map.layers.size(), " tile layers (", layerNames(map), "); name one with --layer"));
    return nullptr;
}

} // namespace

std::string completeBaseName(const std::string &path)
{
    // Example: "a/b.c.png" gives "b.c"; ".png" gives "", as its only dot comes first.
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string absolutePath(const std::string &path)
{
    // An empty path stays empty rather than becoming the working folder.
    if (path.empty())
        return {};
    std::string result;
    // Only a relative path gets the working folder in front; if getcwd fails, it stays relative.
    if (path.empty() || path.front() != '/')
        result = currentFolder();
    // "." alone means the working folder itself, so nothing is appended. Example: with working
    // folder /home/u, "maps/../a.png" becomes /home/u/maps/../a.png and cleans to /home/u/a.png.
    if (!path.empty() && path != ".") {
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += path;
    }
    // "/" is returned as it is, so that the folder rule below cannot turn it into "//".
    if (result == "/")
        return result;
    // A folder keeps its last slash.
    const bool folder = !result.empty() && result.back() == '/';
    result = text::cleanPath(result);
    if (folder)
        result += '/';
    return result;
}

std::string relativePath(const std::string &folder, const std::string &file)
{
    // An empty folder means the working folder; cleaning again removes the trailing slash
    // absolutePath keeps for folders.
    const std::string from = text::cleanPath(absolutePath(folder.empty() ? std::string(".") : folder));
    const std::string to = text::cleanPath(absolutePath(file));
    if (to.empty())
        return to;
    const std::vector<std::string_view> fromParts = partsOf(from);
    const std::vector<std::string_view> toParts = partsOf(to);
    std::size_t same = 0;
    // Parts are compared byte for byte, so the match is case-sensitive.
    while (same < fromParts.size() && same < toParts.size() && fromParts[same] == toParts[same])
        ++same;
    std::string result;
    // One "../" for each folder part past the shared prefix, then the file's remaining parts.
    // Example: folder /w/out and file /w/tiles/s.png share one part, giving "../tiles/s.png".
    for (std::size_t i = same; i < fromParts.size(); ++i)
        result += "../";
    for (std::size_t i = same; i < toParts.size(); ++i) {
        result += toParts[i];
        result += '/';
    }
    // The trailing slash is removed only when file parts were added, so a file above the folder
    // keeps it: /a/b/c to /a gives "../../". Equal paths give ".".
    if (same < toParts.size())
        result.pop_back();
    return result.empty() ? std::string(".") : result;
}

std::optional<Map> tiledMapFromMapFile(const std::string &mapPath, const tilemason::MapFileData &data,
                                       const std::string &sheetPath, SheetSize sheet, const std::string &outputPath,
                                       mason::Error *error)
{
    mason::Error reason;
    // buildGrid is given the sheet's width; its failure reason is prefixed with the map's path.
    const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(data, sheet.width, &reason);
    if (!grid) {
        fail(error, concat(mapPath, ": ", reason));
        return std::nullopt;
    }
    // Partial tiles at the picture's right and bottom edges are not counted: 100 × 50 pixels give
    // 12 columns, 6 rows, 72 tiles.
    const int columns = sheet.width / 8;
    const int tileCount = columns * (sheet.height / 8);

    Map map;
    map.width = grid->columns();
    map.height = grid->rows();
    map.tileWidth = 8;
    map.tileHeight = 8;
    // The same name goes on the map's "name" property and on its layer.
    const std::string name = data.name ? *data.name : tilemason::mapNameFromPath(mapPath);
    map.properties.emplace("name", name);
    Tileset tileset;
    tileset.firstGid = 1;
    tileset.name = completeBaseName(sheetPath);
    tileset.tileWidth = 8;
    tileset.tileHeight = 8;
    tileset.tileCount = tileCount;
    tileset.columns = columns;
    // For "-" the image path is made relative to the working folder, otherwise to the folder that
    // holds the output file.
    tileset.image = relativePath(outputPath == "-" ? std::string(".") : folderOf(outputPath), sheetPath);
    tileset.imageWidth = sheet.width;
    tileset.imageHeight = sheet.height;
    map.tilesets.push_back(tileset);
    Layer layer;
    layer.name = name;
    layer.width = map.width;
    layer.height = map.height;
    // Cells are pushed y then x, the row order that index y × width + x expects.
    layer.cells.reserve(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height));
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const int tile = (*grid)(x, y).Tile;
            // -1 is the one negative value allowed and marks an empty cell, which becomes GID 0;
            // tile t becomes t + 1 because the tileset's firstGid is 1.
            if (tile != -1 && (tile < 0 || tile >= tileCount)) {
                fail(error,
                     concat(mapPath, ": cell (", x, ", ", y, ") holds tile ", tile, ", outside the ", tileCount,
                            " tiles of ", sheetPath));
                return std::nullopt;
            }
            layer.cells.push_back(tile == -1 ? 0u : static_cast<std::uint32_t>(tile) + 1);
        }
    }
    map.layers.push_back(std::move(layer));
    return map;
}

std::optional<MapFileFromTiled> mapFileFromTiledMap(const std::string &path, const Map &map,
                                                    const std::optional<std::string> &layerName,
                                                    const SheetSizeReader &readSheet, mason::Error *error)
{
    // chooseLayer has already filled `error` when it returns null.
    const Layer *layer = chooseLayer(path, map, layerName, error);
    if (!layer)
        return std::nullopt;
    if (map.tileWidth != 8 || map.tileHeight != 8) {
        fail(error,
             concat(path, ": the map's tiles are ", map.tileWidth, " x ", map.tileHeight,
                    " pixels; a tilemason map's are 8 x 8"));
        return std::nullopt;
    }
    if (layer->width > tilemason::MaxGridCells || layer->height > tilemason::MaxGridCells) {
        fail(error,
             concat(layerLabel(path, layer->name), ": the layer is ", layer->width, " x ", layer->height,
                    " cells; a tilemason map has at most ", tilemason::MaxGridCells, " a side"));
        return std::nullopt;
    }

    // The one tileset the layer uses (the map's only one when it uses none).
    int used = map.tilesets.size() == 1 ? 0 : -1;
    bool usedByCell = false;
    for (std::size_t i = 0; i < layer->cells.size(); ++i) {
        const std::uint32_t gid = layer->cells[i];
        // A cell whose masked GID is 0 is empty and skipped, whatever flag bits it carries.
        if ((gid & GidMask) == 0)
            continue;
        if (gid & (FlipHorizontal | FlipVertical | FlipDiagonal | RotateHexagonal120)) {
            fail(error, concat(cellText(path, *layer, i), " is flipped, which a tilemason map cannot hold"));
            return std::nullopt;
        }
        // findTile gives the tileset's index and the tile within it; a GID outside every tileset
        // stops here, with a message that says whether any tileset exists.
        const std::optional<TileRef> ref = findTile(map, gid);
        if (!ref) {
            fail(error, concat(cellText(path, *layer, i), ' ', gidProblem(map, gid)));
            return std::nullopt;
        }
        // The first tile cell sets `used`; every later one must come from the same tileset, and
        // the message names both.
        if (usedByCell && ref->tileset != used) {
            fail(error,
                 concat(layerLabel(path, layer->name), " uses the tilesets \"",
                        map.tilesets[static_cast<std::size_t>(used)].name, "\" and \"",
                        map.tilesets[static_cast<std::size_t>(ref->tileset)].name,
                        "\"; a tilemason map has one tile sheet"));
            return std::nullopt;
        }
        used = ref->tileset;
        usedByCell = true;
    }
    // Still -1 only when no cell holds a tile and the map has zero or several tilesets.
    if (used < 0) {
        fail(error,
             concat(layerLabel(path, layer->name), " uses no tile and the map has ", map.tilesets.size(),
                    " tilesets; there is no tile sheet to name"));
        return std::nullopt;
    }
    const Tileset &tileset = map.tilesets[static_cast<std::size_t>(used)];
    if (tileset.tileWidth != 8 || tileset.tileHeight != 8 || tileset.margin != 0 || tileset.spacing != 0) {
        fail(error,
             concat(path, ": tileset \"", tileset.name, "\" has ", tileset.tileWidth, " x ", tileset.tileHeight,
                    " tiles, a margin of ", tileset.margin, " and a spacing of ", tileset.spacing,
                    "; a tilemason sheet has 8 x 8 tiles side by side"));
        return std::nullopt;
    }
    // An empty image means a tileset of separate pictures, which has no sheet to name.
    if (tileset.image.empty()) {
        fail(error, concat(path, ": tileset \"", tileset.name, "\" is a collection of pictures, not one tile sheet"));
        return std::nullopt;
    }
    // The sheet is read as tilemason reads it, so that the map names one it
    // can load, and every tile is on it.
    mason::Error reason;
    // The reader's reason is appended to the message.
    const std::optional<SheetSize> sheet = readSheet(tileset.image, &reason);
    if (!sheet) {
        fail(error,
             concat(path, ": cannot read the picture ", tileset.image, " of tileset \"", tileset.name, "\": ", reason));
        return std::nullopt;
    }
    // Counted as in tiledMapFromMapFile, ignoring partial tiles at the edges.
    const std::int64_t sheetTiles = std::int64_t(sheet->width / 8) * (sheet->height / 8);

    MapFileFromTiled result;
    tilemason::MapDocument &document = result.document;
    // Made absolute against the working folder from the same image path the reader was given.
    document.tileSheetPath = absolutePath(tileset.image);
    document.grid.resize(layer->width, layer->height);
    for (int y = 0; y < layer->height; ++y) {
        for (int x = 0; x < layer->width; ++x) {
            // Relies on the layer holding width × height cells in row order.
            const std::size_t i
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer->width) + static_cast<std::size_t>(x);
            const std::uint32_t gid = layer->cells[i];
            int tile = -1;
            if ((gid & GidMask) != 0) {
                // findTile cannot fail here, since the first pass checked every non-empty cell.
                tile = findTile(map, gid)->tile;
                // Tiles past the picture's tile count and tile numbers above 32767 are both
                // refused with the same message.
                if (tile >= sheetTiles || tile > 32767) {
                    fail(error,
                         concat(cellText(path, *layer, i), " holds tile ", tile, " of tileset \"", tileset.name,
                                "\", whose picture has ", sheetTiles, " tiles"));
                    return std::nullopt;
                }
            }
            // Empty cells get -1 in the grid.
            document.grid(x, y).Tile = static_cast<tilemason::Integer>(tile);
        }
    }
    const auto named = map.properties.find("name");
    document.name = named != map.properties.end() ? named->second : tilemason::mapNameFromPath(path);
    // The map's own files come first, the sheet picture last.
    result.read = map.files;
    result.read.push_back(tileset.image);
    return result;
}

} // namespace tiled
