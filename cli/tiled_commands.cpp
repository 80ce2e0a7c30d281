// Maps made in Tiled: gba-bg's Tiled inputs, and tilemason maps to Tiled and
// back (map-to-tmx, tmx-to-map).
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/tiledinput.h"

#include "gba/tiled/tiledmap.h"
#include "gba/tilesheets.h"
#include "map_editor/core/mapfile.h"
#include "map_editor/core/tileset.h"
#include "common/savefile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <map>

namespace mason {

namespace {

QString layerLabel(const QString &path, const QString &layer)
{
    return QStringLiteral("%1 layer \"%2\"").arg(path, layer);
}

// "the tile layers" of a message: every name, quoted.
QString layerNames(const tiled::Map &map)
{
    QStringList names;
    for (const tiled::Layer &layer : map.layers)
        names.append(QStringLiteral("\"%1\"").arg(layer.name));
    return names.join(QStringLiteral(", "));
}

// The layers to convert: those named, in the file's order, or every one.
std::optional<std::vector<const tiled::Layer *>> chooseLayers(const tiled::Map &map, const QString &path,
                                                              const QStringList &names, QString *error)
{
    std::vector<const tiled::Layer *> chosen;
    for (const QString &name : names) {
        const bool found = std::any_of(map.layers.begin(), map.layers.end(),
                                       [&name](const tiled::Layer &layer) { return layer.name == name; });
        if (!found) {
            *error = QStringLiteral("%1 has no tile layer named \"%2\" (its tile layers: %3)")
                         .arg(path, name, map.layers.empty() ? QStringLiteral("none") : layerNames(map));
            return std::nullopt;
        }
    }
    if (names.isEmpty() && !map.unsupported.isEmpty()) {
        *error = QStringLiteral("%1: %2 is not supported; name the tile layers to convert with --layer")
                     .arg(path, map.unsupported.constFirst());
        return std::nullopt;
    }
    for (const tiled::Layer &layer : map.layers) {
        if (names.isEmpty() || names.contains(layer.name))
            chosen.push_back(&layer);
    }
    if (chosen.empty()) {
        *error = QStringLiteral("%1 has no tile layer").arg(path);
        return std::nullopt;
    }
    return chosen;
}

// "cell (3, 4) of PATH layer "ground"": where a message points.
QString cellText(const QString &path, const tiled::Layer &layer, std::size_t index)
{
    return QStringLiteral("%1, cell (%2, %3)")
        .arg(layerLabel(path, layer.name))
        .arg(static_cast<qint64>(index % static_cast<std::size_t>(layer.width)))
        .arg(static_cast<qint64>(index / static_cast<std::size_t>(layer.width)));
}

QString gidProblem(const tiled::Map &map, std::uint32_t gid)
{
    const std::uint32_t id = gid & tiled::GidMask;
    if (map.tilesets.empty())
        return QStringLiteral("holds GID %1, but the map has no tileset").arg(id);
    return QStringLiteral("holds GID %1, past every tileset").arg(id);
}

} // namespace

bool isTiledMapFile(const QString &path)
{
    return path.endsWith(QLatin1String(".tmx"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".tmj"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

std::optional<std::vector<gba::BackgroundInput>> readTiledMapInputs(const QString &path, const QStringList &layers,
                                                                    const gba::Transparency &transparency,
                                                                    const PictureLoader &loadPicture, QStringList *read,
                                                                    QString *error)
{
    QString reason;
    const std::optional<tiled::Map> map = tiled::loadMap(path, tiled::Limits{}, &reason);
    if (!map) {
        *error = QStringLiteral("cannot read the Tiled map %1: %2").arg(path, reason);
        return std::nullopt;
    }
    for (const QString &file : map->files) {
        if (!read->contains(file))
            read->append(file);
    }
    const std::optional<std::vector<const tiled::Layer *>> chosen = chooseLayers(*map, path, layers, error);
    if (!chosen)
        return std::nullopt;
    if (map->tileWidth % 8 != 0 || map->tileHeight % 8 != 0) {
        *error = QStringLiteral("%1: the map's tiles are %2 x %3 pixels; both sides must be multiples of 8")
                     .arg(path)
                     .arg(map->tileWidth)
                     .arg(map->tileHeight);
        return std::nullopt;
    }
    const int partsAcross = map->tileWidth / 8;
    const int partsDown = map->tileHeight / 8;

    // Every cell checked and resolved; a tileset's picture is read the
    // first time a cell uses it.
    std::map<int, int> sheetOfTileset;
    std::vector<gba::TileSheet> sheets;
    std::vector<gba::BackgroundInput> inputs;
    for (const tiled::Layer *layer : *chosen) {
        std::vector<gba::SheetCell> cells(layer->cells.size());
        for (std::size_t i = 0; i < layer->cells.size(); ++i) {
            const std::uint32_t gid = layer->cells[i];
            if ((gid & tiled::GidMask) == 0)
                continue;
            if (gid & (tiled::FlipDiagonal | tiled::RotateHexagonal120)) {
                *error = QStringLiteral("%1 is flipped diagonally (a rotated tile), which the console cannot show")
                             .arg(cellText(path, *layer, i));
                return std::nullopt;
            }
            const std::optional<tiled::TileRef> ref = tiled::findTile(*map, gid);
            if (!ref) {
                *error = QStringLiteral("%1 %2").arg(cellText(path, *layer, i), gidProblem(*map, gid));
                return std::nullopt;
            }
            const tiled::Tileset &tileset = map->tilesets[static_cast<std::size_t>(ref->tileset)];
            auto known = sheetOfTileset.find(ref->tileset);
            if (known == sheetOfTileset.end()) {
                if (tileset.image.isEmpty()) {
                    *error = QStringLiteral(
                                 "%1: tileset \"%2\" is a collection of pictures, which is not supported; "
                                 "a tileset must be one picture")
                                 .arg(path, tileset.name);
                    return std::nullopt;
                }
                if (tileset.tileWidth != map->tileWidth || tileset.tileHeight != map->tileHeight) {
                    *error = QStringLiteral("%1: tileset \"%2\" has tiles of %3 x %4 pixels, the map %5 x %6")
                                 .arg(path, tileset.name)
                                 .arg(tileset.tileWidth)
                                 .arg(tileset.tileHeight)
                                 .arg(map->tileWidth)
                                 .arg(map->tileHeight);
                    return std::nullopt;
                }
                if (!read->contains(tileset.image))
                    read->append(tileset.image);
                const std::optional<QImage> image = loadPicture(tileset.image, &reason);
                std::optional<gba::TileSheet> sheet;
                if (image)
                    sheet = gba::cutTileSheet(*image,
                                              {tileset.tileWidth, tileset.tileHeight, tileset.margin, tileset.spacing},
                                              transparency, tileset.transparentColour, &reason);
                if (!sheet) {
                    *error = QStringLiteral("%1: cannot read the picture %2 of tileset \"%3\": %4")
                                 .arg(path, tileset.image, tileset.name, reason);
                    return std::nullopt;
                }
                known = sheetOfTileset.emplace(ref->tileset, static_cast<int>(sheets.size())).first;
                sheets.push_back(std::move(*sheet));
            }
            const gba::TileSheet &sheet = sheets[static_cast<std::size_t>(known->second)];
            if (ref->tile >= sheet.tileCount) {
                *error = QStringLiteral("%1 holds GID %2, tile %3 of tileset \"%4\", whose picture has %5 tiles")
                             .arg(cellText(path, *layer, i))
                             .arg(gid & tiled::GidMask)
                             .arg(ref->tile)
                             .arg(tileset.name)
                             .arg(sheet.tileCount);
                return std::nullopt;
            }
            cells[i].sheet = known->second;
            cells[i].tile = ref->tile;
            cells[i].flips = static_cast<std::uint8_t>(((gid & tiled::FlipHorizontal) ? gba::FlipH : 0)
                                                       | ((gid & tiled::FlipVertical) ? gba::FlipV : 0));
        }
        std::optional<gba::TiledPicture> picture
            = gba::assembleFromTileSheets(sheets, cells, layer->width, layer->height, partsAcross, partsDown, &reason);
        if (!picture) {
            *error = QStringLiteral("%1: %2").arg(layerLabel(path, layer->name), reason);
            return std::nullopt;
        }
        inputs.push_back({layerLabel(path, layer->name), std::move(*picture)});
    }
    return inputs;
}

int runMapToTmx(const QStringList &args)
{
    CommandLine commandLine("mason map-to-tmx MAP [-o OUT.tmx]",
                            "Writes a tilemason map as a Tiled map: one tile layer (CSV) of 8x8 tiles, one tileset\n"
                            "that refers to the map's tile sheet by its path from the output, empty cells as GID 0\n"
                            "and the map's name as the map's \"name\" property.");
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The Tiled map to write (default: MAP with .tmx instead of "
                                                   ".map; - for standard output)."),
                                    QStringLiteral("OUT.tmx"));
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument(QStringLiteral("MAP"), QStringLiteral("The .map file."));
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const QString mapPath = commandLine.parser.positionalArguments().constFirst();
    QString outPath = commandLine.parser.value(output);
    if (outPath.isEmpty()) {
        const QFileInfo info(mapPath);
        outPath = info.dir().filePath(info.completeBaseName() + QStringLiteral(".tmx"));
    }

    QString error;
    const std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(mapPath, &error);
    if (!data) {
        std::fprintf(stderr, "mason: cannot read map %s: %s\n", qPrintable(mapPath), qPrintable(error));
        return 1;
    }
    // As gba-bg finds it: where the map says, or beside the map.
    QString sheetPath = data->tileFile;
    if (!QFileInfo::exists(sheetPath))
        sheetPath = QDir::cleanPath(QFileInfo(mapPath).dir().filePath(tilemason::fileNameOfPath(data->tileFile)));
    const std::optional<QImage> sheet = tilemason::loadTileBitmap(sheetPath, &error);
    if (!sheet) {
        std::fprintf(stderr, "mason: cannot read the tile sheet %s of %s: %s\n", qPrintable(sheetPath),
                     qPrintable(mapPath), qPrintable(error));
        return 1;
    }
    const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*data, sheet->width(), &error);
    if (!grid) {
        std::fprintf(stderr, "mason: %s: %s\n", qPrintable(mapPath), qPrintable(error));
        return 1;
    }
    const int columns = sheet->width() / 8;
    const int tileCount = columns * (sheet->height() / 8);

    tiled::Map map;
    map.width = grid->columns();
    map.height = grid->rows();
    map.tileWidth = 8;
    map.tileHeight = 8;
    map.properties.insert(QStringLiteral("name"), data->name ? *data->name : tilemason::mapNameFromPath(mapPath));
    tiled::Tileset tileset;
    tileset.firstGid = 1;
    tileset.name = QFileInfo(sheetPath).completeBaseName();
    tileset.tileWidth = 8;
    tileset.tileHeight = 8;
    tileset.tileCount = tileCount;
    tileset.columns = columns;
    const QDir outDir = outPath == QLatin1String("-") ? QDir::current() : QFileInfo(outPath).absoluteDir();
    tileset.image = outDir.relativeFilePath(QFileInfo(sheetPath).absoluteFilePath());
    tileset.imageWidth = sheet->width();
    tileset.imageHeight = sheet->height();
    map.tilesets.push_back(tileset);
    tiled::Layer layer;
    layer.name = map.properties.value(QStringLiteral("name"));
    layer.width = map.width;
    layer.height = map.height;
    layer.cells.reserve(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height));
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const int tile = (*grid)(x, y).Tile;
            if (tile != -1 && (tile < 0 || tile >= tileCount)) {
                std::fprintf(stderr, "mason: %s: cell (%d, %d) holds tile %d, outside the %d tiles of %s\n",
                             qPrintable(mapPath), x, y, tile, tileCount, qPrintable(sheetPath));
                return 1;
            }
            layer.cells.push_back(tile == -1 ? 0u : static_cast<std::uint32_t>(tile) + 1);
        }
    }
    map.layers.push_back(std::move(layer));

    if (const std::optional<QString> clash = findOutputClash({mapPath, sheetPath}, {outPath})) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(*clash));
        return 1;
    }
    if (!saveBytes(outPath, tiled::formatTmx(map), &error)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(outPath), qPrintable(error));
        return 1;
    }
    return 0;
}

int runTmxToMap(const QStringList &args)
{
    CommandLine commandLine("mason tmx-to-map TMX [--layer NAME] [-o OUT.map]",
                            "Writes one tile layer of a Tiled map (.tmx, .tmj or .json) as a tilemason map. The\n"
                            "layer must use one tileset of 8x8 tiles without margin or spacing, and no flipped\n"
                            "tiles; the tileset's picture becomes the map's tile sheet.");
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The map to write (default: TMX with .map instead of its "
                                                   "extension; - for standard output)."),
                                    QStringLiteral("OUT.map"));
    const QCommandLineOption layerOption(QStringLiteral("layer"),
                                         QStringLiteral("The tile layer to write (needed when there are several)."),
                                         QStringLiteral("NAME"));
    commandLine.parser.addOptions({output, layerOption});
    commandLine.parser.addPositionalArgument(QStringLiteral("TMX"), QStringLiteral("The Tiled map."));
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const QString path = commandLine.parser.positionalArguments().constFirst();
    QString outPath = commandLine.parser.value(output);
    if (outPath.isEmpty()) {
        const QFileInfo info(path);
        outPath = info.dir().filePath(info.completeBaseName() + QStringLiteral(".map"));
    }
    const auto failed = [](const QString &message) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(message));
        return 1;
    };

    QString error;
    const std::optional<tiled::Map> map = tiled::loadMap(path, tiled::Limits{}, &error);
    if (!map)
        return failed(QStringLiteral("cannot read the Tiled map %1: %2").arg(path, error));
    const tiled::Layer *layer = nullptr;
    if (commandLine.parser.isSet(layerOption)) {
        const QString name = commandLine.parser.value(layerOption);
        for (const tiled::Layer &candidate : map->layers) {
            if (candidate.name != name)
                continue;
            if (layer)
                return failed(QStringLiteral("%1 has several tile layers named \"%2\"").arg(path, name));
            layer = &candidate;
        }
        if (!layer)
            return failed(QStringLiteral("%1 has no tile layer named \"%2\" (its tile layers: %3)")
                              .arg(path, name, map->layers.empty() ? QStringLiteral("none") : layerNames(*map)));
    } else if (map->layers.size() == 1) {
        layer = &map->layers.front();
    } else if (map->layers.empty()) {
        return failed(QStringLiteral("%1 has no tile layer").arg(path));
    } else {
        return failed(QStringLiteral("%1 has %2 tile layers (%3); name one with --layer")
                          .arg(path)
                          .arg(map->layers.size())
                          .arg(layerNames(*map)));
    }
    if (map->tileWidth != 8 || map->tileHeight != 8)
        return failed(QStringLiteral("%1: the map's tiles are %2 x %3 pixels; a tilemason map's are 8 x 8")
                          .arg(path)
                          .arg(map->tileWidth)
                          .arg(map->tileHeight));
    if (layer->width > tilemason::MaxGridCells || layer->height > tilemason::MaxGridCells)
        return failed(QStringLiteral("%1: the layer is %2 x %3 cells; a tilemason map has at most %4 a side")
                          .arg(layerLabel(path, layer->name))
                          .arg(layer->width)
                          .arg(layer->height)
                          .arg(tilemason::MaxGridCells));

    // The one tileset the layer uses (the map's only one when it uses none).
    int used = map->tilesets.size() == 1 ? 0 : -1;
    bool usedByCell = false;
    for (std::size_t i = 0; i < layer->cells.size(); ++i) {
        const std::uint32_t gid = layer->cells[i];
        if ((gid & tiled::GidMask) == 0)
            continue;
        if (gid & (tiled::FlipHorizontal | tiled::FlipVertical | tiled::FlipDiagonal | tiled::RotateHexagonal120))
            return failed(
                QStringLiteral("%1 is flipped, which a tilemason map cannot hold").arg(cellText(path, *layer, i)));
        const std::optional<tiled::TileRef> ref = tiled::findTile(*map, gid);
        if (!ref)
            return failed(QStringLiteral("%1 %2").arg(cellText(path, *layer, i), gidProblem(*map, gid)));
        if (usedByCell && ref->tileset != used)
            return failed(QStringLiteral("%1 uses the tilesets \"%2\" and \"%3\"; a tilemason map has one tile sheet")
                              .arg(layerLabel(path, layer->name), map->tilesets[static_cast<std::size_t>(used)].name,
                                   map->tilesets[static_cast<std::size_t>(ref->tileset)].name));
        used = ref->tileset;
        usedByCell = true;
    }
    if (used < 0)
        return failed(QStringLiteral("%1 uses no tile and the map has %2 tilesets; there is no tile sheet to name")
                          .arg(layerLabel(path, layer->name))
                          .arg(map->tilesets.size()));
    const tiled::Tileset &tileset = map->tilesets[static_cast<std::size_t>(used)];
    if (tileset.tileWidth != 8 || tileset.tileHeight != 8 || tileset.margin != 0 || tileset.spacing != 0)
        return failed(QStringLiteral("%1: tileset \"%2\" has %3 x %4 tiles, a margin of %5 and a spacing of %6; a "
                                     "tilemason sheet has 8 x 8 tiles side by side")
                          .arg(path, tileset.name)
                          .arg(tileset.tileWidth)
                          .arg(tileset.tileHeight)
                          .arg(tileset.margin)
                          .arg(tileset.spacing));
    if (tileset.image.isEmpty())
        return failed(QStringLiteral("%1: tileset \"%2\" is a collection of pictures, not one tile sheet")
                          .arg(path, tileset.name));
    // The sheet is read as tilemason reads it, so that the map names one it
    // can load, and every tile is on it.
    const std::optional<QImage> sheet = tilemason::loadTileBitmap(tileset.image, &error);
    if (!sheet)
        return failed(QStringLiteral("%1: cannot read the picture %2 of tileset \"%3\": %4")
                          .arg(path, tileset.image, tileset.name, error));
    const qint64 sheetTiles = qint64(sheet->width() / 8) * (sheet->height() / 8);

    tilemason::MapDefines state;
    state.TileFile = QDir::cleanPath(QFileInfo(tileset.image).absoluteFilePath());
    state.grid.resize(layer->width, layer->height);
    for (int y = 0; y < layer->height; ++y) {
        for (int x = 0; x < layer->width; ++x) {
            const std::size_t i
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(layer->width) + static_cast<std::size_t>(x);
            const std::uint32_t gid = layer->cells[i];
            int tile = -1;
            if ((gid & tiled::GidMask) != 0) {
                tile = tiled::findTile(*map, gid)->tile;
                if (tile >= sheetTiles || tile > 32767)
                    return failed(QStringLiteral("%1 holds tile %2 of tileset \"%3\", whose picture has %4 tiles")
                                      .arg(cellText(path, *layer, i))
                                      .arg(tile)
                                      .arg(tileset.name)
                                      .arg(sheetTiles));
            }
            state.grid(x, y).Tile = static_cast<tilemason::Integer>(tile);
        }
    }
    const QString name = map->properties.contains(QStringLiteral("name"))
        ? map->properties.value(QStringLiteral("name"))
        : tilemason::mapNameFromPath(path);
    QStringList read = map->files;
    read.append(tileset.image);
    if (const std::optional<QString> clash = findOutputClash(read, {outPath}))
        return failed(*clash);
    if (!saveBytes(outPath, tilemason::formatMapFile(state, name), &error))
        return failed(QStringLiteral("cannot write %1: %2").arg(outPath, error));
    return 0;
}

} // namespace mason
