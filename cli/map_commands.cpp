#include "cli/commandline.h"
#include "cli/commands.h"

#include "common/text.h"
#include "gba/inputs.h"
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"

namespace mason {

// Loads the map and its tile bitmap as the editor's Load does and writes what
// its Export to C writes at tile size 8. Without -o the file is the array name
// with ".c", beside the map.
int runMapToC(const Arguments &args)
{
    CommandLine commandLine("mason map-to-c MAP [-o OUT.c]",
                            "Loads a tilemason map and the tile sheet it names, as the editor's File > Load does,\n"
                            "and writes what its Export to C writes with 8x8 tiles: a const u8 array of the\n"
                            "tile numbers, one line per map row.");
    const CommandOption output({"o", "output"},
                               "The C file to write (default: the map's name with .c, beside the map; - for "
                               "standard output).",
                               "OUT.c");
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument("MAP", "The .map file.");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const std::string mapPath = commandLine.parser.positionalArguments().front();
    std::string outPath = commandLine.parser.value(output);

    Error error;
    // The editor reads the whole sheet; the map needs only its width.
    const auto sheetWidth = [](const std::string &path, Error *reason) -> std::optional<int> {
        const std::optional<Image> sheet = gba::loadTileSheetPicture(path, reason);
        return sheet ? std::optional<int>(sheet->width) : std::nullopt;
    };
    const std::optional<tilemason::MapDocument> map = tilemason::loadMapDocument(mapPath, sheetWidth, &error);
    if (!map)
        return inputFailure(mapPath, "map", concat("cannot read map ", mapPath, ": ", error));
    if (outPath.empty()) {
        // Only the last component of the stored name: the output goes beside
        // the map whatever the map file says.
        const std::string base = tilemason::exportFileBaseName(map->name);
        if (base.empty())
            return failure(concat(mapPath, ": the map name \"", map->name,
                                  "\" leaves no file name for the output; give one with -o"));
        outPath = pathBeside(mapPath, base + ".c");
    }
    const std::string text = tilemason::formatCExport(*map);
    if (outPath == "-")
        return printOutput(asBytes(text));
    const ByteView bytes = asBytes(text);
    return writeOutputs({mapPath, map->tileSheetPath}, {{outPath, Bytes(bytes.begin(), bytes.end())}});
}

} // namespace mason
