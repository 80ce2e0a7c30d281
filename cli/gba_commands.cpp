#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/gba_shared.h"

#include "gba/convert.h"
#include "gba/outputs.h"
#include "gba/palette.h"
#include "map_editor/core/mapfile.h"
#include "common/picturereader.h"
#include "common/savefile.h"
#include "cli/tiledinput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>

namespace mason {

namespace {

bool isMapFile(const QString &path)
{
    return path.endsWith(QLatin1String(".map"), Qt::CaseInsensitive);
}

// What the command line asks for, checked.
struct BackgroundRequest {
    QStringList inputs;
    GbaOutputRequest output;
    GbaPaletteRequest palette;
    QString sheet;
    QStringList layers; // of the Tiled maps; empty: every tile layer
    gba::BackgroundOptions options;
    gba::Compression compressTiles = gba::Compression::None;
    gba::Compression compressMap = gba::Compression::None;
    gba::Compression compressPal = gba::Compression::None;
};

// Reads every input (a map with its tile sheet) as tiles. `read` collects
// the files read, for the dependency file.
std::optional<std::vector<gba::BackgroundInput>> readInputs(const BackgroundRequest &request, QStringList *read,
                                                            QString *error)
{
    std::vector<gba::BackgroundInput> inputs;
    // A sheet shared by several maps is decoded once.
    std::map<QString, gba::TiledPicture> sheets;
    for (const QString &path : request.inputs) {
        QString reason;
        if (isTiledMapFile(path)) {
            std::optional<std::vector<gba::BackgroundInput>> layers
                = readTiledMapInputs(path, request.layers, request.palette.transparency, loadGbaPicture, read, error);
            if (!layers)
                return std::nullopt;
            for (gba::BackgroundInput &layer : *layers)
                inputs.push_back(std::move(layer));
            continue;
        }
        read->append(path);
        if (!isMapFile(path)) {
            const std::optional<QImage> image = loadGbaPicture(path, &reason);
            std::optional<gba::TiledPicture> tiles;
            if (image)
                tiles = gba::cutTiles(*image, request.palette.transparency, true, &reason);
            if (!tiles) {
                const std::optional<QString> other = otherFileKind(path, QStringLiteral("picture"));
                *error = other ? *other : QStringLiteral("%1: %2").arg(path, reason);
                return std::nullopt;
            }
            inputs.push_back({path, std::move(*tiles)});
            continue;
        }
        const std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(path, &reason);
        if (!data) {
            const std::optional<QString> other = otherFileKind(path, QStringLiteral("map"));
            *error = other ? *other : QStringLiteral("cannot read map %1: %2").arg(path, reason);
            return std::nullopt;
        }
        // Maps move between machines: when the stored path is gone, the sheet
        // of the same name beside the map is used.
        QString sheetPath = request.sheet;
        if (sheetPath.isEmpty()) {
            sheetPath = data->tileFile;
            if (!QFileInfo::exists(sheetPath))
                sheetPath = QDir::cleanPath(QFileInfo(path).dir().filePath(tilemason::fileNameOfPath(data->tileFile)));
        }
        if (!read->contains(sheetPath))
            read->append(sheetPath);
        auto sheet = sheets.find(sheetPath);
        if (sheet == sheets.end()) {
            const std::optional<QImage> image = loadGbaPicture(sheetPath, &reason);
            std::optional<gba::TiledPicture> tiles;
            if (image)
                tiles = gba::cutTiles(*image, request.palette.transparency, false, &reason);
            if (!tiles) {
                *error = QStringLiteral("cannot read the tile sheet %1 of %2: %3").arg(sheetPath, path, reason);
                return std::nullopt;
            }
            sheet = sheets.emplace(sheetPath, std::move(*tiles)).first;
        }
        const std::optional<tilemason::MapGrid> grid = tilemason::buildGrid(*data, sheet->second.columns * 8, &reason);
        if (!grid) {
            *error = QStringLiteral("%1: %2").arg(path, reason);
            return std::nullopt;
        }
        std::vector<int> cells;
        cells.reserve(static_cast<std::size_t>(grid->columns()) * static_cast<std::size_t>(grid->rows()));
        for (int y = 0; y < grid->rows(); ++y) {
            for (int x = 0; x < grid->columns(); ++x)
                cells.push_back((*grid)(x, y).Tile);
        }
        std::optional<gba::TiledPicture> tiles
            = gba::assembleFromSheet(sheet->second, cells, grid->columns(), grid->rows(), &reason);
        if (!tiles) {
            *error = QStringLiteral("%1: %2 (%3)").arg(path, reason, sheetPath);
            return std::nullopt;
        }
        inputs.push_back({path, std::move(*tiles)});
    }
    return inputs;
}

// The arrays of a conversion, in a fixed order, each encoded as the request
// asks for its kind.
std::optional<QList<GbaOutputArray>> outputArrays(const BackgroundRequest &request, const gba::Background &background,
                                                  QString *error)
{
    const QString base = request.output.outBase;
    const QString name = request.output.name;
    const bool one = background.maps.size() == 1;
    QList<GbaOutputArray> arrays;
    arrays.append({"tiles", name + "_tiles", base + ".tiles.bin", 4, background.tiles, request.compressTiles, {}});
    arrays.append({"pal", name + "_pal", base + ".pal.bin", 2, background.palette, request.compressPal, {}});
    for (std::size_t i = 0; i < background.maps.size(); ++i)
        arrays.append({one ? QStringLiteral("map") : QStringLiteral("map%1").arg(i),
                       one ? name + "_map" : QStringLiteral("%1_map%2").arg(name).arg(i),
                       one ? base + ".map.bin" : QStringLiteral("%1.%2.map.bin").arg(base).arg(i),
                       background.affine ? 1 : 2,
                       background.maps[i],
                       request.compressMap,
                       {}});
    if (!compressArrays(arrays, error))
        return std::nullopt;
    return arrays;
}

} // namespace

int runGbaBg(const QStringList &args)
{
    CommandLine commandLine(
        "mason gba-bg INPUT... [options] -o OUTBASE",
        "Converts pictures (PNG, BMP, GIF), tilemason maps and Tiled maps into Game Boy Advance background data:\n"
        "one tile set and one palette shared by all inputs, and a map of screen entries for each.");
    QCommandLineParser &parser = commandLine.parser;
    const GbaSharedOptions shared(
        "The outputs' path without extension: OUTBASE.c and OUTBASE.h (c), OUTBASE.s "
        "and OUTBASE.h (asm), or OUTBASE.tiles.bin, OUTBASE.pal.bin and "
        "OUTBASE.map.bin (bin; OUTBASE.N.map.bin for input N of several).",
        "Bits a pixel, 4 or 8 (default 4; 8 with --affine).");
    const QCommandLineOption dedup(
        "dedup", "none, exact or flips (default flips): which repeated tiles are stored once.", "MODE");
    const QCommandLineOption blankFirst("blank-first", "Tile 0 is the fully transparent tile.");
    const QCommandLineOption tileBase("tile-base", "Added to every tile index of the maps, 0-1023 (default 0).", "N");
    const QCommandLineOption layout("layout",
                                    "screenblocks (default for 256 or 512 pixels a side) or flat (row-major, any "
                                    "size).",
                                    "LAYOUT");
    const QCommandLineOption affine("affine", "An affine background: 8bpp, one byte an entry, square 128 to 1024.");
    const QCommandLineOption sheet("sheet", "The tile sheet of every map input, instead of the one it names.", "PATH");
    const QCommandLineOption compressMap("compress-map", "The compression of the maps (overrides --compress).",
                                         "METHOD");
    const QCommandLineOption layer("layer",
                                   "The tile layer of the Tiled maps to convert (repeatable; default: every tile "
                                   "layer, each one map, in the file's order).",
                                   "NAME");
    parser.addOptions({shared.output,   shared.format,
                       shared.name,     shared.bpp,
                       shared.banks,    shared.firstBank,
                       shared.palette,  shared.transparent,
                       dedup,           blankFirst,
                       tileBase,        layout,
                       affine,          sheet,
                       shared.compress, shared.compressTiles,
                       compressMap,     shared.compressPal,
                       shared.depfile,  layer,
                       shared.quiet});
    commandLine.allowRepeated(layer);
    parser.addPositionalArgument("INPUT",
                                 "Pictures, .map files and Tiled maps (.tmx, .tmj, .json); they share one tile set "
                                 "and one palette.",
                                 "INPUT...");
    if (const std::optional<int> status = commandLine.parse(args, 1, -1))
        return *status;

    BackgroundRequest request;
    request.inputs = parser.positionalArguments();
    if (const std::optional<int> status = parseOutputOptions(commandLine, shared, "gba-bg", &request.output))
        return *status;
    request.sheet = parser.value(sheet);
    request.layers = parser.values(layer);
    if (!request.layers.isEmpty() && std::none_of(request.inputs.begin(), request.inputs.end(), isTiledMapFile))
        return commandLine.usageError("--layer names layers of Tiled maps (.tmx, .tmj, .json), and no input is one");

    gba::BackgroundOptions &options = request.options;
    if (parser.isSet(affine)) {
        if (parser.isSet(layout))
            return commandLine.usageError("--affine and --layout exclude each other");
        if (parser.isSet(shared.bpp) && parser.value(shared.bpp) != "8")
            return commandLine.usageError("affine backgrounds are 8bpp");
        options.layout = gba::LayoutChoice::Affine;
        options.bpp = 8;
    } else if (parser.isSet(layout)) {
        const QString value = parser.value(layout);
        if (value != "screenblocks" && value != "flat")
            return commandLine.usageError("--layout takes screenblocks or flat");
        options.layout = value == "flat" ? gba::LayoutChoice::Flat : gba::LayoutChoice::Screenblocks;
    }
    if (parser.isSet(shared.bpp) && !parser.isSet(affine)) {
        const QString value = parser.value(shared.bpp);
        if (value != "4" && value != "8")
            return commandLine.usageError("--bpp takes 4 or 8");
        options.bpp = value.toInt();
    }
    if (const std::optional<int> status = parsePaletteOptions(commandLine, shared, &request.palette))
        return *status;
    options.firstBank = request.palette.firstBank;
    options.banks = request.palette.banks;
    if (parser.isSet(dedup)) {
        const std::map<QString, gba::DedupMode> modes
            = {{"none", gba::DedupMode::None}, {"exact", gba::DedupMode::Exact}, {"flips", gba::DedupMode::Flips}};
        auto it = modes.find(parser.value(dedup));
        if (it == modes.end())
            return commandLine.usageError("--dedup takes none, exact or flips");
        options.dedup = it->second;
    }
    options.blankFirst = parser.isSet(blankFirst);
    if (parser.isSet(tileBase)) {
        const std::optional<int> value = numberIn(parser.value(tileBase), 0, 1023);
        if (!value)
            return commandLine.usageError("--tile-base takes 0 to 1023");
        options.tileBase = *value;
    }
    if (const std::optional<int> status = parseCompressionOptions(commandLine, shared.compress,
                                                                  {{&shared.compressTiles, &request.compressTiles},
                                                                   {&compressMap, &request.compressMap},
                                                                   {&shared.compressPal, &request.compressPal}}))
        return *status;

    QStringList read;
    QString error;
    const QString &paletteFile = request.palette.paletteFile;
    if (!paletteFile.isEmpty()) {
        options.palette = loadFixedPalette(paletteFile, &error);
        if (!options.palette) {
            std::fprintf(stderr, "mason: cannot read palette %s: %s\n", qPrintable(paletteFile), qPrintable(error));
            return 1;
        }
    }
    const std::optional<std::vector<gba::BackgroundInput>> inputs = readInputs(request, &read, &error);
    if (!inputs) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }
    if (!paletteFile.isEmpty())
        read.append(paletteFile);
    const std::optional<gba::Background> background = gba::convertBackground(*inputs, options, &error);
    if (!background) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }

    const std::optional<QList<GbaOutputArray>> arrays = outputArrays(request, *background, &error);
    if (!arrays) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }
    qsizetype bytes = 0;
    if (const int status = writeGbaOutputs(gbaOutputFiles(request.output, *arrays), request.output, read, &bytes))
        return status;
    if (!request.output.quiet) {
        const QString palettePart = options.bpp == 4
            ? QStringLiteral("%1 palette bank%2").arg(background->banksUsed).arg(background->banksUsed == 1 ? "" : "s")
            : QStringLiteral("%1 colours").arg(background->colours);
        std::printf("%d tiles, %d after deduplication, %s, %lld bytes written (%s)\n", background->tilesBefore,
                    background->tilesAfter, qPrintable(palettePart), static_cast<long long>(bytes),
                    qPrintable(arraySummary(*arrays)));
    }
    return 0;
}

} // namespace mason
