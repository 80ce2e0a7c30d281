/*
 * Reads the converters' input files and turns them into tiles. Pictures are cut whole, tilemason
 * maps are drawn from a tile sheet decoded once per path, and Tiled maps give one input per chosen
 * tile layer. readBackgroundInputs walks the inputs in order and hands Tiled maps to
 * readTiledMapInputs, which reads each tileset's picture on its first use. Both append every file
 * they touch to the caller's `read` list and return at the first failure, leaving that list partly
 * filled. When a read fails, otherFileKind checks the file's first bytes so the message can say
 * the file is some other kind.
 */
#include "gba/inputs.h"

#include "common/inputfile.h"
#include "common/picturereader.h"
#include "common/text.h"
#include "gba/palette.h"
#include "gba/tilesheets.h"
#include "map_editor/core/mapfile.h"
#include "tiled/tiledmap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

using mason::concat;
using mason::Error;
using mason::fail;

namespace gba {

namespace {

// Compares only the last suffix.size() characters and folds ASCII 'A'-'Z' alone, so "LEVEL.TMX"
// ends with ".tmx". A text shorter than the suffix never matches.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                          return lower(a) == lower(b);
                      });
}

bool contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Keeps `read` free of repeats where one file is reached from several inputs, such as a sheet
// shared by maps. Each file stays at the position where it first appeared.
void appendOnce(std::vector<std::string> *list, const std::string &item)
{
    if (!contains(*list, item))
        list->push_back(item);
}

// The path without "." components, ".." taken out against what comes before
// it, and no doubled or trailing '/'.
std::string cleanPath(const std::string &path)
{
    const bool absolute = path.starts_with('/');
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Using "<=" lets the loop see the text after the last '/'. That includes the empty part after
    // a trailing '/', which the empty test then drops.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        // With nothing to cancel, a ".." stays in a relative path and vanishes at the root of an
        // absolute one, so "../x" is unchanged and "/../x" becomes "/x".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Traced: "a/./b/../c//" splits into a, ., b, .., c and two empty parts, which leaves a and c,
    // so the result is "a/c".
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? "/" : "") + parts[i];
    // An empty result, as from "" or "a/..", comes back as "." so callers always get a usable
    // directory.
    return out.empty() ? "." : out;
}

// The directory part of a path: "." for a bare file name.
std::string directoryOf(const std::string &path)
{
    // "maps/town.map" gives "maps", and "/town.map" gives "/" because a lone leading slash must
    // stay the root.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string &path)
{
    struct stat info {};
    // An empty path is refused before stat is called. Any stat failure, not only a missing file,
    // counts as absent.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// At most `count` bytes from the start of the file, or nothing with the
// system's reason.
std::optional<mason::Bytes> readHead(const std::string &path, std::size_t count, Error *error)
{
    std::string reason;
    const int fd = mason::openInput(path, &reason);
    if (fd < 0) {
        fail(error, reason);
        return std::nullopt;
    }
    mason::Bytes bytes(count);
    std::size_t got = 0;
    // read may return fewer bytes than asked, so it runs in a loop. An interrupted read (EINTR) is
    // retried, and a zero return ends the loop early, so a short file gives fewer than `count`
    // bytes.
    while (got < count) {
        const ssize_t n = ::read(fd, bytes.data() + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to what was read, so callers can tell a short file by its size.
    bytes.resize(got);
    return bytes;
}

std::string layerLabel(const std::string &path, const std::string &layer)
{
    return concat(path, " layer \"", layer, '"');
}

// "the tile layers" of a message: every name, quoted.
std::string layerNames(const tiled::Map &map)
{
    std::string names;
    for (const tiled::Layer &layer : map.layers)
        names += concat(names.empty() ? "" : ", ", '"', layer.name, '"');
    return names;
}

// The layers to convert: those named, in the file's order, or every one.
std::optional<std::vector<const tiled::Layer *>> chooseLayers(const tiled::Map &map, const std::string &path,
                                                              const std::vector<std::string> &names, Error *error)
{
    // Every requested name is checked first, so a misspelt --layer is reported even when the map
    // also holds unsupported content.
    for (const std::string &name : names) {
        const bool found = std::any_of(map.layers.begin(), map.layers.end(),
                                       [&name](const tiled::Layer &layer) { return layer.name == name; });
        if (!found) {
            fail(error,
                 concat(path, " has no tile layer named \"", name,
                        "\" (its tile layers: ", map.layers.empty() ? std::string("none") : layerNames(map), ')'));
            return std::nullopt;
        }
    }
    // Unsupported content blocks only the whole-map case; naming layers lets such a map still
    // convert the tile layers named.
    if (names.empty() && !map.unsupported.empty()) {
        fail(error,
             concat(path, ": ", map.unsupported.front(),
                    " is not supported; name the tile layers to convert with --layer"));
        return std::nullopt;
    }
    std::vector<const tiled::Layer *> chosen;
    // The loop walks the map's layers rather than `names`, which keeps the file's order and
    // ignores a name given twice.
    for (const tiled::Layer &layer : map.layers) {
        if (names.empty() || contains(names, layer.name))
            chosen.push_back(&layer);
    }
    // Reached only when no names were given and the map has no layers at all, since every named
    // layer was found above.
    if (chosen.empty()) {
        fail(error, concat(path, " has no tile layer"));
        return std::nullopt;
    }
    return chosen;
}

// "PATH layer "ground", cell (3, 4)": where a message points.
std::string cellText(const std::string &path, const tiled::Layer &layer, std::size_t index)
{
    const auto width = static_cast<std::size_t>(layer.width);
    // Cells count row by row: in a layer 20 cells wide, index 43 is (3, 2).
    return concat(layerLabel(path, layer.name), ", cell (", index % width, ", ", index / width, ')');
}

std::string gidProblem(const tiled::Map &map, std::uint32_t gid)
{
    // Masks off Tiled's flag bits so the message shows the bare tile number.
    const std::uint32_t id = gid & tiled::GidMask;
    if (map.tilesets.empty())
        return concat("holds GID ", id, ", but the map has no tileset");
    return concat("holds GID ", id, ", past every tileset");
}

} // namespace

bool isMapFile(std::string_view path)
{
    return endsWithIgnoringCase(path, ".map");
}

bool isTiledMapFile(std::string_view path)
{
    // Any ".json" file counts as a Tiled map, so readBackgroundInputs sends it to the Tiled reader
    // and never to the picture reader.
    return endsWithIgnoringCase(path, ".tmx") || endsWithIgnoringCase(path, ".tmj")
        || endsWithIgnoringCase(path, ".json");
}

std::optional<mason::Image> loadConverterPicture(const std::string &path, Error *error)
{
    // Uses default PictureLimits, unlike loadTileSheetPicture, which caps the side and the pixel
    // count.
    mason::Picture picture = mason::loadPicture(path, mason::PictureLimits{});
    if (picture.fault != mason::PictureFault::None) {
        fail(error, std::move(picture.error));
        return std::nullopt;
    }
    return std::move(picture.image);
}

std::optional<mason::Image> loadTileSheetPicture(const std::string &path, Error *error)
{
    if (path.empty()) {
        fail(error, "no file name");
        return std::nullopt;
    }
    mason::PictureLimits limits;
    limits.maxSide = tilemason::MaxSheetSide;
    limits.maxPixels = tilemason::MaxSheetPixels;
    mason::Picture picture = mason::loadPicture(path, limits);
    if (picture.fault != mason::PictureFault::None) {
        fail(error, std::move(picture.error));
        return std::nullopt;
    }
    return std::move(picture.image);
}

std::string tileSheetOfMap(const std::string &mapPath, const std::string &storedSheetPath)
{
    // The stored path wins whenever stat succeeds on it. Otherwise only its file name is looked
    // for in the map's directory: for a map with no directory part this gives "./NAME", which
    // cleanPath reduces to "NAME".
    if (exists(storedSheetPath))
        return storedSheetPath;
    return cleanPath(directoryOf(mapPath) + '/' + tilemason::fileNameOfPath(storedSheetPath));
}

std::optional<std::vector<Colour>> loadFixedPalette(const std::string &path, Error *error)
{
    // The extension alone decides: ".bin" is decoded as raw palette bytes, and anything else as a
    // picture whose pixels become the entries.
    if (endsWithIgnoringCase(path, ".bin")) {
        // One byte past the largest palette tells a larger file apart.
        const std::optional<mason::Bytes> bytes = readHead(path, 513, error);
        if (!bytes)
            return std::nullopt;
        return decodePalette(*bytes, error);
    }
    const std::optional<mason::Image> image = loadConverterPicture(path, error);
    if (!image)
        return std::nullopt;
    return paletteFromPicture(*image, error);
}

std::optional<std::vector<BackgroundInput>> readBackgroundInputs(const BackgroundSources &sources,
                                                                 std::vector<std::string> *read, Error *error)
{
    std::vector<BackgroundInput> inputs;
    // A sheet shared by several maps is decoded once.
    std::map<std::string, TiledPicture> sheets;
    // Inputs are handled strictly in order and the first failure ends the whole read, so `inputs`
    // keeps the order of `sources.inputs`.
    for (const std::string &path : sources.inputs) {
        Error reason;
        // A Tiled map records its own files and writes its own errors, so it bypasses the
        // recording and the messages below.
        if (isTiledMapFile(path)) {
            std::optional<std::vector<BackgroundInput>> layers
                = readTiledMapInputs(path, sources.layers, sources.transparency, read, error);
            if (!layers)
                return std::nullopt;
            for (BackgroundInput &layer : *layers)
                inputs.push_back(std::move(layer));
            continue;
        }
        // The path is recorded before the file is opened, so a path that fails still appears in
        // `read`. Pictures and maps are pushed without the duplicate check that sheets get.
        read->push_back(path);
        if (!isMapFile(path)) {
            const std::optional<mason::Image> image = loadConverterPicture(path, &reason);
            std::optional<TiledPicture> tiles;
            if (image)
                tiles = cutTiles(*image, sources.transparency, true, &reason);
            // Both a failed decode and a failed cut land here. otherFileKind is asked first, so
            // that, for example, a sprite project passed as a picture is named as one instead of
            // showing the decoder's reason.
            if (!tiles) {
                const std::optional<std::string> other = otherFileKind(path, "picture");
                fail(error, other ? *other : concat(path, ": ", reason));
                return std::nullopt;
            }
            inputs.push_back({path, std::move(*tiles)});
            continue;
        }
        const std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(path, &reason);
        if (!data) {
            const std::optional<std::string> other = otherFileKind(path, "map");
            fail(error, other ? *other : concat("cannot read map ", path, ": ", reason));
            return std::nullopt;
        }
        // A non-empty `sources.sheet` replaces the path that every map stores. Without it, each
        // map's stored path is resolved through tileSheetOfMap.
        const std::string sheetPath = sources.sheet.empty() ? tileSheetOfMap(path, data->tileSheetPath) : sources.sheet;
        appendOnce(read, sheetPath);
        // The cache is keyed by the path string, so two spellings of one file are decoded twice.
        auto sheet = sheets.find(sheetPath);
        if (sheet == sheets.end()) {
            const std::optional<mason::Image> image = loadConverterPicture(sheetPath, &reason);
            std::optional<TiledPicture> tiles;
            if (image)
                tiles = cutTiles(*image, sources.transparency, false, &reason);
            if (!tiles) {
                fail(error, concat("cannot read the tile sheet ", sheetPath, " of ", path, ": ", reason));
                return std::nullopt;
            }
            sheet = sheets.emplace(sheetPath, std::move(*tiles)).first;
        }
        // The grid gets the sheet's width as its tile columns times 8 pixels: 16 columns give 128.
        const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*data, sheet->second.columns * 8, &reason);
        if (!grid) {
            fail(error, concat(path, ": ", reason));
            return std::nullopt;
        }
        // Flattens the grid's tile numbers row by row, which is the order assembleFromSheet takes
        // them in, together with the grid's columns and rows.
        std::vector<int> cells;
        cells.reserve(static_cast<std::size_t>(grid->columns()) * static_cast<std::size_t>(grid->rows()));
        for (int y = 0; y < grid->rows(); ++y) {
            for (int x = 0; x < grid->columns(); ++x)
                cells.push_back((*grid)(x, y).Tile);
        }
        std::optional<TiledPicture> tiles
            = assembleFromSheet(sheet->second, cells, grid->columns(), grid->rows(), &reason);
        if (!tiles) {
            fail(error, concat(path, ": ", reason, " (", sheetPath, ')'));
            return std::nullopt;
        }
        inputs.push_back({path, std::move(*tiles)});
    }
    return inputs;
}

std::optional<std::vector<BackgroundInput>> readTiledMapInputs(const std::string &path,
                                                               const std::vector<std::string> &layers,
                                                               const Transparency &transparency,
                                                               std::vector<std::string> *read, Error *error)
{
    Error reason;
    const std::optional<tiled::Map> map = tiled::loadMap(path, tiled::Limits{}, &reason);
    if (!map) {
        fail(error, concat("cannot read the Tiled map ", path, ": ", reason));
        return std::nullopt;
    }
    // The loader's list of files is recorded before the layers are checked, so the map and its
    // tileset files appear in `read` even when the conversion then fails.
    for (const std::string &file : map->files)
        appendOnce(read, file);
    // Layer choice comes before the tile-size check, so a bad --layer name is the error reported.
    const std::optional<std::vector<const tiled::Layer *>> chosen = chooseLayers(*map, path, layers, error);
    if (!chosen)
        return std::nullopt;
    // Each map tile must split into whole 8 x 8 console tiles: 16 x 24 tiles give partsAcross 2
    // and partsDown 3, while 12 x 8 is refused.
    if (map->tileWidth % 8 != 0 || map->tileHeight % 8 != 0) {
        fail(error,
             concat(path, ": the map's tiles are ", map->tileWidth, " x ", map->tileHeight,
                    " pixels; both sides must be multiples of 8"));
        return std::nullopt;
    }
    const int partsAcross = map->tileWidth / 8;
    const int partsDown = map->tileHeight / 8;

    // Every cell checked and resolved; a tileset's picture is read the
    // first time a cell uses it.
    std::map<int, int> sheetOfTileset;
    // `sheets` is shared by all layers, and `sheetOfTileset` maps a tileset's index in the map to
    // its position here. A tileset used by several layers is read once, and one that no chosen
    // cell uses is never read or recorded.
    std::vector<TileSheet> sheets;
    std::vector<BackgroundInput> inputs;
    for (const tiled::Layer *layer : *chosen) {
        // Cells that are skipped keep their default value; this is how GID 0 becomes an empty
        // cell.
        std::vector<SheetCell> cells(layer->cells.size());
        for (std::size_t i = 0; i < layer->cells.size(); ++i) {
            const std::uint32_t gid = layer->cells[i];
            // The test ignores the flag bits, so a flipped GID 0 is empty too.
            if ((gid & tiled::GidMask) == 0)
                continue;
            // Checked before the tile is looked up, so a rotated cell is refused even when its GID
            // is otherwise valid.
            if (gid & (tiled::FlipDiagonal | tiled::RotateHexagonal120)) {
                fail(error,
                     concat(cellText(path, *layer, i),
                            " is flipped diagonally (a rotated tile), which the console cannot show"));
                return std::nullopt;
            }
            const std::optional<tiled::TileRef> ref = tiled::findTile(*map, gid);
            if (!ref) {
                fail(error, concat(cellText(path, *layer, i), ' ', gidProblem(*map, gid)));
                return std::nullopt;
            }
            const tiled::Tileset &tileset = map->tilesets[static_cast<std::size_t>(ref->tileset)];
            auto known = sheetOfTileset.find(ref->tileset);
            // A tileset's checks (a single picture, the same tile size as the map) run only on its
            // first use, when its picture is first needed.
            if (known == sheetOfTileset.end()) {
                if (tileset.image.empty()) {
                    fail(error,
                         concat(path, ": tileset \"", tileset.name,
                                "\" is a collection of pictures, which is not supported; a tileset must be "
                                "one picture"));
                    return std::nullopt;
                }
                if (tileset.tileWidth != map->tileWidth || tileset.tileHeight != map->tileHeight) {
                    fail(error,
                         concat(path, ": tileset \"", tileset.name, "\" has tiles of ", tileset.tileWidth, " x ",
                                tileset.tileHeight, " pixels, the map ", map->tileWidth, " x ", map->tileHeight));
                    return std::nullopt;
                }
                // The picture is recorded before it is read, so it is in `read` even if the read
                // or the cut fails.
                appendOnce(read, tileset.image);
                const std::optional<mason::Image> image = loadConverterPicture(tileset.image, &reason);
                std::optional<TileSheet> sheet;
                if (image)
                    sheet
                        = cutTileSheet(*image, {tileset.tileWidth, tileset.tileHeight, tileset.margin, tileset.spacing},
                                       transparency, tileset.transparentColour, &reason);
                if (!sheet) {
                    fail(error,
                         concat(path, ": cannot read the picture ", tileset.image, " of tileset \"", tileset.name,
                                "\": ", reason));
                    return std::nullopt;
                }
                // The new sheet's index is taken from the size of `sheets` just before the push,
                // which keeps the map entry and the vector in step.
                known = sheetOfTileset.emplace(ref->tileset, static_cast<int>(sheets.size())).first;
                sheets.push_back(std::move(*sheet));
            }
            const TileSheet &sheet = sheets[static_cast<std::size_t>(known->second)];
            // A GID can fall in a tileset's range and still point beyond the tiles its picture
            // holds; the message gives both numbers.
            if (ref->tile >= sheet.tileCount) {
                fail(error,
                     concat(cellText(path, *layer, i), " holds GID ", gid & tiled::GidMask, ", tile ", ref->tile,
                            " of tileset \"", tileset.name, "\", whose picture has ", sheet.tileCount, " tiles"));
                return std::nullopt;
            }
            cells[i].sheet = known->second;
            cells[i].tile = ref->tile;
            // Only the horizontal and vertical flags carry over; a diagonal flag was refused
            // above.
            cells[i].flips = static_cast<std::uint8_t>(((gid & tiled::FlipHorizontal) ? FlipH : 0)
                                                       | ((gid & tiled::FlipVertical) ? FlipV : 0));
        }
        // Receives every sheet read so far, the layer's size in map tiles, and the number of
        // console tiles per map tile in each direction.
        std::optional<TiledPicture> picture
            = assembleFromTileSheets(sheets, cells, layer->width, layer->height, partsAcross, partsDown, &reason);
        if (!picture) {
            fail(error, concat(layerLabel(path, layer->name), ": ", reason));
            return std::nullopt;
        }
        // The input is labelled with the layer as well as the path, so later messages point at the
        // layer.
        inputs.push_back({layerLabel(path, layer->name), std::move(*picture)});
    }
    return inputs;
}

std::optional<std::string> otherFileKind(const std::string &path, std::string_view expected)
{
    // Only 32 bytes are read and no error is passed on, so an unreadable file just adds nothing to
    // the caller's message.
    const std::optional<mason::Bytes> head = readHead(path, 32, nullptr);
    if (!head)
        return std::nullopt;
    // The kinds every mason command reads or writes, told by their first bytes.
    static const struct {
        std::string_view signature;
        const char *kind;
    } signatures[] = {
        {"VELK Sprite Project", "a sprite project"},
        {std::string_view("\x89PNG\r\n\x1a\n", 8), "a PNG picture"},
        {"GIF87a", "a GIF picture"},
        {"GIF89a", "a GIF picture"},
        {"\xFF\xD8\xFF", "a JPEG picture"},
        {"BM", "a BMP picture"},
        {"\x59\xA6\x6A\x95", "a RAS picture"},
    };
    const std::string_view bytes(reinterpret_cast<const char *>(head->data()), head->size());
    std::optional<std::string> kind;
    // The first signature the bytes start with wins. A map read is tried only when none matched,
    // and is skipped when a map is expected, because that kind would give nothing anyway.
    for (const auto &s : signatures) {
        if (bytes.starts_with(s.signature)) {
            kind = s.kind;
            break;
        }
    }
    // A map is text; it is one when the map reader takes it.
    if (!kind && expected != "map" && tilemason::loadMapFileData(path, nullptr))
        kind = "a tilemason map";
    // A kind ending in the expected noun adds nothing: "a PNG picture" for "picture" gives
    // nothing, while "a sprite project" for "map" gives "F is a sprite project, not a map".
    if (!kind || kind->ends_with(concat(' ', expected)))
        return std::nullopt;
    return concat(path, " is ", *kind, ", not a ", expected);
}

} // namespace gba
