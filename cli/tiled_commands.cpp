// Maps made in Tiled: tilemason maps to Tiled and back (map-to-tmx,
// tmx-to-map), through the Tiled library's conversions. gba-bg's Tiled inputs
// are read by gba/inputs.h.
#include "cli/commandline.h"
#include "cli/commands.h"

#include "common/text.h"
#include "gba/inputs.h"
#include "map_editor/core/mapfile.h"
#include "tiled/maptiled.h"
#include "tiled/tiledmap.h"

namespace mason {

namespace {

// Copies the text's bytes into an owned buffer, the form in which writeOutputs takes an output's
// contents.
Bytes bytesOf(std::string_view text)
{
    const ByteView view = asBytes(text);
    return Bytes(view.begin(), view.end());
}

// A tile sheet's size, read as tilemason reads the sheet.
std::optional<tiled::SheetSize> sheetSize(const std::string &path, Error *error)
{
    // Measures the sheet with the same loader gba-bg uses, so the size written into the tileset
    // matches what gba-bg will see. Any load failure is reported through error.
    const std::optional<Image> sheet = gba::loadTileSheetPicture(path, error);
    if (!sheet)
        return std::nullopt;
    return tiled::SheetSize{sheet->width, sheet->height};
}

} // namespace

int runMapToTmx(const Arguments &args)
{
    CommandLine commandLine("mason map-to-tmx MAP [-o OUT.tmx]",
                            "Writes a tilemason map as a Tiled map: one tile layer (CSV) of 8x8 tiles, one tileset\n"
                            "that refers to the map's tile sheet by its path from the output, empty cells as GID 0\n"
                            "and the map's name as the map's \"name\" property.");
    const CommandOption output({"o", "output"},
                               "The Tiled map to write (default: MAP with .tmx instead of .map; - for standard "
                               "output).",
                               "OUT.tmx");
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument("MAP", "The .map file.");
    // When parse returns a status (for example after help or a wrong argument), the command ends
    // with that status and converts nothing.
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const std::string mapPath = commandLine.parser.positionalArguments().front();
    std::string outPath = commandLine.parser.value(output);
    // An empty value means the option was not given. The default output is then placed beside the
    // input, under the input's base name.
    if (outPath.empty())
        outPath = pathBeside(mapPath, completeBaseName(mapPath) + ".tmx");

    Error error;
    const std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(mapPath, &error);
    if (!data)
        return failure(concat("cannot read map ", mapPath, ": ", error));
    // As gba-bg finds it: where the map says, or beside the map.
    const std::string sheetPath = gba::tileSheetOfMap(mapPath, data->tileSheetPath);
    const std::optional<tiled::SheetSize> sheet = sheetSize(sheetPath, &error);
    if (!sheet)
        return failure(concat("cannot read the tile sheet ", sheetPath, " of ", mapPath, ": ", error));
    const std::optional<tiled::Map> map
        = tiled::tiledMapFromMapFile(mapPath, *data, sheetPath, *sheet, outPath, &error);
    if (!map)
        return failure(error);
    // The map and the sheet are listed as the files read. The TMX text is the single output.
    return writeOutputs({mapPath, sheetPath}, {{outPath, bytesOf(tiled::formatTmx(*map))}});
}

int runTmxToMap(const Arguments &args)
{
    CommandLine commandLine("mason tmx-to-map TMX [--layer NAME] [-o OUT.map]",
                            "Writes one tile layer of a Tiled map (.tmx, .tmj or .json) as a tilemason map. The\n"
                            "layer must use one tileset of 8x8 tiles without margin or spacing, and no flipped\n"
                            "tiles; the tileset's picture becomes the map's tile sheet.");
    const CommandOption output({"o", "output"},
                               "The map to write (default: TMX with .map instead of its extension; - for standard "
                               "output).",
                               "OUT.map");
    const CommandOption layer({"layer"}, "The tile layer to write (needed when there are several).", "NAME");
    commandLine.parser.addOptions({&output, &layer});
    commandLine.parser.addPositionalArgument("TMX", "The Tiled map.");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const std::string path = commandLine.parser.positionalArguments().front();
    std::string outPath = commandLine.parser.value(output);
    if (outPath.empty())
        outPath = pathBeside(path, completeBaseName(path) + ".map");

    Error error;
    // The map is read with the default limits of the Tiled library.
    const std::optional<tiled::Map> map = tiled::loadMap(path, tiled::Limits{}, &error);
    if (!map)
        return failure(concat("cannot read the Tiled map ", path, ": ", error));
    // Without --layer, no name is passed on, so the conversion itself must pick the layer. The
    // usage text says the option is needed when there are several layers.
    const std::optional<std::string> layerName
        = commandLine.parser.isSet(layer) ? std::optional(commandLine.parser.value(layer)) : std::nullopt;
    const std::optional<tiled::MapFileFromTiled> converted
        = tiled::mapFileFromTiledMap(path, *map, layerName, sheetSize, &error);
    if (!converted)
        return failure(error);
    // converted->read lists every file the conversion read, and the map document is written to the
    // single output.
    return writeOutputs(converted->read, {{outPath, bytesOf(tilemason::formatMapFile(converted->document))}});
}

} // namespace mason
