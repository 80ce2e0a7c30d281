/*
 * Runs the gba-bg command. A CommandLine is built with the shared GBA options and the command's
 * own; the parsed values are checked and gathered into a BackgroundRequest. Then the optional
 * fixed palette and the inputs are read, converted into one background with a shared tile set and
 * palette, and turned into encoded arrays. writeGbaOutputs receives those arrays together with the
 * list of files read. Any command-line problem returns 2 through usageError before any file is
 * read. Read, conversion and encoding problems return 1 through failure. A one-line summary
 * follows unless quiet is set.
 */
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/gba_shared.h"

#include "common/text.h"
#include "gba/convert.h"
#include "gba/inputs.h"
#include "gba/outputs.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace mason {

namespace {

// What the command line asks for, checked.
struct BackgroundRequest {
    gba::BackgroundSources sources;
    GbaOutputRequest output;
    GbaPaletteRequest palette;
    gba::BackgroundOptions options;
    // Each compression stays None unless parseCompressionOptions sets it from --compress or from
    // the option for that kind.
    gba::Compression compressTiles = gba::Compression::None;
    gba::Compression compressMap = gba::Compression::None;
    gba::Compression compressPal = gba::Compression::None;
};

// The arrays of a conversion, in a fixed order, each encoded as the request
// asks for its kind.
std::optional<std::vector<GbaOutputArray>> outputArrays(const BackgroundRequest &request,
                                                        const gba::Background &background, Error *error)
{
    // The arrays come in this order: tiles, palette, then one array for each map.
    const std::string &base = request.output.outBase;
    const std::string &name = request.output.name;
    // A single map gets names without an index ("map", NAME_map, OUTBASE.map.bin). With several
    // maps, map i gets "map" followed by i, NAME_map followed by i, and OUTBASE.i.map.bin, for
    // example map1 and OUTBASE.1.map.bin.
    const bool one = background.maps.size() == 1;
    std::vector<GbaOutputArray> arrays;
    arrays.push_back({"tiles", name + "_tiles", base + ".tiles.bin", 4, background.tiles, request.compressTiles, {}});
    arrays.push_back({"pal", name + "_pal", base + ".pal.bin", 2, background.palette, request.compressPal, {}});
    for (std::size_t i = 0; i < background.maps.size(); ++i)
        arrays.push_back({one ? std::string("map") : concat("map", i),
                          one ? name + "_map" : concat(name, "_map", i),
                          one ? base + ".map.bin" : concat(base, '.', i, ".map.bin"),
                          background.affine ? 1 : 2,
                          background.maps[i],
                          request.compressMap,
                          {}});
    // All arrays are compressed in one call; a failure drops them all and leaves the reason in
    // `error`.
    if (!compressArrays(arrays, error))
        return std::nullopt;
    return arrays;
}

} // namespace

int runGbaBg(const Arguments &args)
{
    CommandLine commandLine(
        "mason gba-bg INPUT... [options] -o OUTBASE",
        "Converts pictures (PNG, BMP, GIF), tilemason maps and Tiled maps into Game Boy Advance background data:\n"
        "one tile set and one palette shared by all inputs, and a map of screen entries for each.");
    OptionParser &parser = commandLine.parser;
    const GbaSharedOptions shared(
        "The outputs' path without extension: OUTBASE.c and OUTBASE.h (c), OUTBASE.s "
        "and OUTBASE.h (asm), or OUTBASE.tiles.bin, OUTBASE.pal.bin and "
        "OUTBASE.map.bin (bin; OUTBASE.N.map.bin for input N of several).",
        "Bits a pixel, 4 or 8 (default 4; 8 with --affine).");
    const CommandOption dedup({"dedup"}, "none, exact or flips (default flips): which repeated tiles are stored once.",
                              "MODE");
    const CommandOption blankFirst({"blank-first"}, "Tile 0 is the fully transparent tile.");
    const CommandOption tileBase({"tile-base"}, "Added to every tile index of the maps, 0-1023 (default 0).", "N");
    const CommandOption layout({"layout"},
                               "screenblocks (default for 256 or 512 pixels a side) or flat (row-major, any "
                               "size).",
                               "LAYOUT");
    const CommandOption affine({"affine"}, "An affine background: 8bpp, one byte an entry, square 128 to 1024.");
    const CommandOption sheet({"sheet"}, "The tile sheet of every map input, instead of the one it names.", "PATH");
    const CommandOption compressMap({"compress-map"}, "The compression of the maps (overrides --compress).", "METHOD");
    const CommandOption layer({"layer"},
                              "The tile layer of the Tiled maps to convert (repeatable; default: every tile "
                              "layer, each one map, in the file's order).",
                              "NAME");
    parser.addOptions({&shared.output,   &shared.format,
                       &shared.name,     &shared.bpp,
                       &shared.banks,    &shared.firstBank,
                       &shared.palette,  &shared.transparent,
                       &dedup,           &blankFirst,
                       &tileBase,        &layout,
                       &affine,          &sheet,
                       &shared.compress, &shared.compressTiles,
                       &compressMap,     &shared.compressPal,
                       &shared.depfile,  &layer,
                       &shared.quiet});
    // Only --layer may repeat; giving any other option twice is a usage error.
    commandLine.allowRepeated(layer);
    parser.addPositionalArgument("INPUT",
                                 "Pictures, .map files and Tiled maps (.tmx, .tmj, .json); they share one tile set "
                                 "and one palette.");
    // At least one input is required, and there is no upper bound.
    if (const std::optional<int> status = commandLine.parse(args, 1, -1))
        return *status;

    BackgroundRequest request;
    gba::BackgroundSources &sources = request.sources;
    sources.inputs = parser.positionalArguments();
    if (const std::optional<int> status = parseOutputOptions(commandLine, shared, "gba-bg", &request.output))
        return *status;
    sources.sheet = parser.value(sheet);
    sources.layers = parser.values(layer);
    // A --layer without any Tiled-map input is refused rather than ignored.
    if (!sources.layers.empty()
        && std::none_of(sources.inputs.begin(), sources.inputs.end(),
                        [](const std::string &input) { return gba::isTiledMapFile(input); }))
        return commandLine.usageError("--layer names layers of Tiled maps (.tmx, .tmj, .json), and no input is one");

    gba::BackgroundOptions &options = request.options;
    // --affine fixes the layout to Affine and bpp to 8. It refuses --layout, and any --bpp other
    // than 8, so "--affine --bpp 8" is accepted.
    if (parser.isSet(affine)) {
        if (parser.isSet(layout))
            return commandLine.usageError("--affine and --layout exclude each other");
        if (parser.isSet(shared.bpp) && parser.value(shared.bpp) != "8")
            return commandLine.usageError("affine backgrounds are 8bpp");
        options.layout = gba::LayoutChoice::Affine;
        options.bpp = 8;
    } else if (parser.isSet(layout)) {
        const std::string value = parser.value(layout);
        if (value != "screenblocks" && value != "flat")
            return commandLine.usageError("--layout takes screenblocks or flat");
        // Only "flat" and "screenblocks" get this far.
        options.layout = value == "flat" ? gba::LayoutChoice::Flat : gba::LayoutChoice::Screenblocks;
    }
    // --bpp is read only without --affine, which has already set 8. When --bpp is absent,
    // options.bpp keeps whatever value the options already hold.
    if (parser.isSet(shared.bpp) && !parser.isSet(affine)) {
        const std::string value = parser.value(shared.bpp);
        if (value != "4" && value != "8")
            return commandLine.usageError("--bpp takes 4 or 8");
        options.bpp = value == "8" ? 8 : 4;
    }
    if (const std::optional<int> status = parsePaletteOptions(commandLine, shared, &request.palette))
        return *status;
    // Transparency, the first bank and the bank count all come from the shared palette options.
    sources.transparency = request.palette.transparency;
    options.firstBank = request.palette.firstBank;
    options.banks = request.palette.banks;
    if (parser.isSet(dedup)) {
        const std::map<std::string, gba::DedupMode> modes
            = {{"none", gba::DedupMode::None}, {"exact", gba::DedupMode::Exact}, {"flips", gba::DedupMode::Flips}};
        // A mode name outside the three keys is a usage error.
        auto it = modes.find(parser.value(dedup));
        if (it == modes.end())
            return commandLine.usageError("--dedup takes none, exact or flips");
        options.dedup = it->second;
    }
    options.blankFirst = parser.isSet(blankFirst);
    if (parser.isSet(tileBase)) {
        // The tile base must lie within 0 to 1023, so "1024" is refused.
        const std::optional<int> value = numberIn(parser.value(tileBase), 0, 1023);
        if (!value)
            return commandLine.usageError("--tile-base takes 0 to 1023");
        options.tileBase = *value;
    }
    // Each kind's own option is paired with the request field it sets; --compress is the general
    // one.
    if (const std::optional<int> status = parseCompressionOptions(commandLine, shared.compress,
                                                                  {{&shared.compressTiles, &request.compressTiles},
                                                                   {&compressMap, &request.compressMap},
                                                                   {&shared.compressPal, &request.compressPal}}))
        return *status;

    std::vector<std::string> read;
    Error error;
    const std::string &paletteFile = request.palette.paletteFile;
    // The fixed palette is loaded before any input, and a failure names the palette's path.
    if (!paletteFile.empty()) {
        options.palette = gba::loadFixedPalette(paletteFile, &error);
        if (!options.palette)
            return failure(concat("cannot read palette ", paletteFile, ": ", error));
    }
    // readBackgroundInputs appends the files it reads to `read`.
    const std::optional<std::vector<gba::BackgroundInput>> inputs = gba::readBackgroundInputs(sources, &read, &error);
    if (!inputs)
        return failure(error);
    // The palette's path goes on the read list after the inputs, and only when one was given.
    if (!paletteFile.empty())
        read.push_back(paletteFile);
    const std::optional<gba::Background> background = gba::convertBackground(*inputs, options, &error);
    if (!background)
        return failure(error);

    const std::optional<std::vector<GbaOutputArray>> arrays = outputArrays(request, *background, &error);
    if (!arrays)
        return failure(error);
    std::int64_t bytes = 0;
    // A non-zero status from writing is returned as it is; `bytes` receives the total written.
    if (const int status = writeGbaOutputs(gbaOutputFiles(request.output, *arrays), request.output, read, &bytes))
        return status;
    if (!request.output.quiet) {
        // At 4bpp the summary counts palette banks ("1 palette bank", "3 palette banks"); at 8bpp
        // it counts colours.
        const std::string palettePart = options.bpp == 4
            ? concat(background->banksUsed, " palette bank", background->banksUsed == 1 ? "" : "s")
            : concat(background->colours, " colours");
        std::printf("%d tiles, %d after deduplication, %s, %lld bytes written (%s)\n", background->tilesBefore,
                    background->tilesAfter, palettePart.c_str(), static_cast<long long>(bytes),
                    arraySummary(*arrays).c_str());
    }
    return ExitDone;
}

} // namespace mason
