/*
 * Implements the gba-obj command, which turns a spritemason project or a picture of animation
 * frames into Game Boy Advance sprite arrays. runGbaObj checks the options into a SpriteRequest,
 * rejecting those that do not fit the input's kind. It then hands the request to convertProject or
 * convertPicture. Each returns a SpriteConversion whose arrays are compressed, laid out as files
 * and written by the shared GBA helpers. The conversion's account, joined with the per-array
 * summary, becomes the printed line.
 */
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/gba_shared.h"

#include "common/text.h"
#include "gba/inputs.h"
#include "gba/outputs.h"
#include "gba/sprites.h"
#include "sprite_editor/core/spritehardware.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <cstdio>

namespace mason {

namespace {

// The kind of input is judged by its extension alone, ignoring ASCII case, so "HERO.VELK" counts
// as a project and anything else is treated as a picture.
bool isSpriteProject(std::string_view path)
{
    // A path shorter than the five characters of ".velk" cannot end with it, and substr below
    // needs at least five characters.
    if (path.size() < 5)
        return false;
    std::string suffix(path.substr(path.size() - 5));
    for (char &c : suffix)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return suffix == ".velk";
}

// --frame's "WxH": one to four digits a side. A newline may end it, as the
// pattern the option has always been matched with allowed.
std::optional<std::pair<int, int>> frameSize(std::string_view text)
{
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    // The first 'x' splits the sides, and only a lowercase 'x' is recognised. "32X16" fails, and
    // in "32x16x" the height "16x" fails.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto side = [](std::string_view digits) -> std::optional<int> {
        // Each side is one to four ASCII digits, so a side ranges over 0 to 9999 and int cannot
        // overflow. A sign, space or empty side yields nothing.
        if (digits.empty() || digits.size() > 4)
            return std::nullopt;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::optional<int> width = side(text.substr(0, x));
    // Worked example: "32x16\n" loses its newline, finds 'x' at 2, and reads 32 from "32" and 16
    // from "16", giving {32, 16}.
    const std::optional<int> height = side(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

// What the command line asks for, checked.
struct SpriteRequest {
    std::string input;
    GbaOutputRequest output;
    GbaPaletteRequest palette;
    gba::ObjMapping mapping = gba::ObjMapping::OneD;
    gba::FrameOptions frames;
    gba::Compression compressTiles = gba::Compression::None;
    gba::Compression compressOam = gba::Compression::None;
    gba::Compression compressPal = gba::Compression::None;
    gba::Compression compressFrames = gba::Compression::None;
};

// The arrays of a conversion and what its summary line says besides them.
struct SpriteConversion {
    std::vector<GbaOutputArray> arrays;
    std::string account;
};

// Names an array after its label. With name "hero", outBase "out/hero" and label "tiles", this
// gives symbol "hero_tiles" and file "out/hero.tiles.bin". The trailing {} leaves the written
// bytes empty until compressArrays fills them.
GbaOutputArray spriteArray(const SpriteRequest &request, const char *label, int elementBytes, Bytes raw,
                           gba::Compression compression)
{
    const std::string kind = label;
    return {kind,
            request.output.name + '_' + kind,
            request.output.outBase + '.' + kind + ".bin",
            elementBytes,
            std::move(raw),
            compression,
            {}};
}

// A project's defined sprites in entry order, as the console describes them.
std::optional<SpriteConversion> convertProject(const SpriteRequest &request, Error *error)
{
    spritemason::SpriteProject project;
    Error reason;
    // When loading fails, otherFileKind may recognise the input as some other kind of file. That
    // message replaces the loader's own reason.
    if (!spritemason::loadProjectFile(project, request.input, &reason)) {
        const std::optional<std::string> other = gba::otherFileKind(request.input, "sprite project");
        fail(error, other ? *other : concat("cannot load sprite project ", request.input, ": ", reason));
        return std::nullopt;
    }
    std::vector<gba::ObjSprite> sprites;
    int colours256 = 0;
    // Walks every entry slot in index order and skips undefined ones. The slot index i is passed
    // on, so messages and objSpriteOf use the project's own numbering rather than a position among
    // defined sprites.
    for (int i = 0; i < spritemason::SpriteCount; ++i) {
        const spritemason::SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        const std::optional<gba::ObjSprite> sprite = spritemason::objSpriteOf(entry, i);
        if (!sprite) {
            fail(error, concat(request.input, ": sprite ", i, " has no size of the console"));
            return std::nullopt;
        }
        sprites.push_back(*sprite);
        // Counts the sprites that use 256 colours, for the summary only.
        colours256 += sprite->colours256 ? 1 : 0;
    }
    if (sprites.empty()) {
        fail(error, concat(request.input, " defines no sprites"));
        return std::nullopt;
    }
    // Layout turns the project's tile store and the chosen mapping into the tile bytes, the
    // attribute halfwords and the number of tile units used; reason carries any layout refusal.
    const std::optional<gba::ObjSet> set = gba::layoutSprites(project.tileStore(), sprites, request.mapping, &reason);
    if (!set) {
        fail(error, concat(request.input, ": ", reason));
        return std::nullopt;
    }
    const std::vector<gba::Colour> palette(project.palette().begin(), project.palette().end());
    SpriteConversion conversion;
    // Arrays are pushed in the order tiles, oam, pal, which fixes their order in the sources, the
    // summary and the bin files.
    conversion.arrays.push_back(spriteArray(request, "tiles", 4, set->tiles, request.compressTiles));
    conversion.arrays.push_back(
        spriteArray(request, "oam", 2, gba::encodeHalfwords(set->attributes), request.compressOam));
    conversion.arrays.push_back(spriteArray(request, "pal", 2, gba::encodePalette(palette), request.compressPal));
    // Example: three sprites, one at 256 colours, 1d, twelve units gives "3 sprites, 1 of 256
    // colours, 1d mapping, 12 tile units".
    conversion.account
        = concat(sprites.size(), " sprite", sprites.size() == 1 ? "" : "s", ", ", colours256, " of 256 colours, ",
                 request.mapping == gba::ObjMapping::OneD ? "1d" : "2d", " mapping, ", set->units, " tile units");
    return conversion;
}

// A picture cut into frames.
std::optional<SpriteConversion> convertPicture(const SpriteRequest &request, Error *error)
{
    Error reason;
    const std::optional<Image> image = gba::loadConverterPicture(request.input, &reason);
    if (!image) {
        const std::optional<std::string> other = gba::otherFileKind(request.input, "picture");
        fail(error, other ? *other : concat(request.input, ": ", reason));
        return std::nullopt;
    }
    const std::optional<gba::FrameSet> frames
        = gba::convertFrames(*image, request.palette.transparency, request.input, request.frames, error);
    if (!frames)
        return std::nullopt;
    SpriteConversion conversion;
    conversion.arrays.push_back(spriteArray(request, "tiles", 4, frames->tiles, request.compressTiles));
    conversion.arrays.push_back(spriteArray(request, "pal", 2, frames->palette, request.compressPal));
    // The frame table exists only with --dedup-frames; without it frames are stored in order and
    // no third array is written.
    if (request.frames.dedup)
        conversion.arrays.push_back(
            spriteArray(request, "frames", 2, gba::encodeHalfwords(frames->frameTable), request.compressFrames));
    // At 4bpp the summary counts palette banks used, at 8bpp the colours. Example: 6 frames of
    // 32x16, 4 stored, 2 banks reads "6 frames of 32x16, 4 stored, 2 palette banks".
    const std::string palettePart = request.frames.bpp == 4
        ? concat(frames->banksUsed, " palette bank", frames->banksUsed == 1 ? "" : "s")
        : concat(frames->colours, " colours");
    conversion.account = concat(frames->frames, " frame", frames->frames == 1 ? "" : "s", " of ", request.frames.width,
                                'x', request.frames.height, ", ", frames->stored, " stored, ", palettePart);
    return conversion;
}

} // namespace

int runGbaObj(const Arguments &args)
{
    CommandLine commandLine(
        "mason gba-obj INPUT [options] -o OUTBASE",
        "Converts a spritemason project (.velk) or a picture of animation frames (PNG, BMP, GIF) into\n"
        "Game Boy Advance sprite data: the tiles, the palette, and for a project each defined sprite's\n"
        "attributes (three halfwords and a zero fourth, in entry order); for a picture with\n"
        "--dedup-frames a frame table.");
    OptionParser &parser = commandLine.parser;
    const GbaSharedOptions shared(
        "The outputs' path without extension: OUTBASE.c and OUTBASE.h (c), OUTBASE.s "
        "and OUTBASE.h (asm), or OUTBASE.tiles.bin, OUTBASE.oam.bin (projects), "
        "OUTBASE.pal.bin and OUTBASE.frames.bin (--dedup-frames) (bin).",
        "A picture's bits a pixel, 4 or 8 (default 4); a project keeps each sprite's.");
    const CommandOption mapping({"mapping"},
                                "1d (default: each sprite's tiles one after another) or 2d (the project's "
                                "sprite memory as it is, 32 tiles a row).",
                                "MAPPING");
    const CommandOption frame({"frame"},
                              "A picture's frame size, one of the console's sprite sizes (8x8 to 64x64); the "
                              "picture is cut into frames in row order.",
                              "WxH");
    const CommandOption dedupFrames({"dedup-frames"},
                                    "Store identical frames once and write a frame table: for each frame its "
                                    "first tile (bits 0-9) and palette bank (bits 12-15).");
    const CommandOption compressOam({"compress-oam"}, "The compression of the attributes (overrides --compress).",
                                    "METHOD");
    const CommandOption compressFrames({"compress-frames"},
                                       "The compression of the frame table (overrides --compress).", "METHOD");
    parser.addOptions({&shared.output, &shared.format, &shared.name, &mapping, &frame, &dedupFrames, &shared.bpp,
                       &shared.banks, &shared.firstBank, &shared.palette, &shared.transparent, &shared.compress,
                       &shared.compressTiles, &compressOam, &shared.compressPal, &compressFrames, &shared.depfile,
                       &shared.quiet});
    parser.addPositionalArgument("INPUT", "A sprite project (.velk) or a picture (PNG, BMP, GIF).");
    // A returned status ends the run with it. Otherwise the input is taken from the first
    // positional argument.
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;

    SpriteRequest request;
    request.input = parser.positionalArguments().front();
    if (const std::optional<int> status = parseOutputOptions(commandLine, shared, "gba-obj", &request.output))
        return *status;
    // Replaces the default origin line that GbaOutputRequest carries.
    request.output.origin = "sprite data written by mason gba-obj";
    // The input's kind decides which options are allowed below, so it is fixed before any of them
    // is checked.
    const bool project = isSpriteProject(request.input);
    if (parser.isSet(mapping)) {
        const std::string value = parser.value(mapping);
        if (value != "1d" && value != "2d")
            return commandLine.usageError("--mapping takes 1d or 2d");
        request.mapping = value == "2d" ? gba::ObjMapping::TwoD : gba::ObjMapping::OneD;
        // Frames are cut and stored in 1d order, so 2d mapping is refused for a picture. Explicit
        // "1d" passes for both kinds.
        if (!project && request.mapping == gba::ObjMapping::TwoD)
            return commandLine.usageError("a picture's frames are in the 1d order; --mapping 2d takes a project");
    }
    if (project) {
        // Options that only shape a picture are refused for a project. names.back() is the long
        // name, so "-o"-style short forms never appear in the message.
        for (const CommandOption *option : {&frame, &dedupFrames, &shared.bpp, &shared.banks, &shared.firstBank,
                                            &shared.palette, &shared.transparent, &compressFrames}) {
            if (parser.isSet(*option))
                return commandLine.usageError(
                    concat("--", option->names.back(), " applies to pictures, not to a project"));
        }
    } else {
        // A picture has no default frame size, so --frame is required.
        if (!parser.isSet(frame))
            return commandLine.usageError("a picture needs --frame WxH");
        const std::optional<std::pair<int, int>> size = frameSize(parser.value(frame));
        if (!size)
            return commandLine.usageError("--frame takes a size as WxH, such as 32x16");
        request.frames.width = size->first;
        request.frames.height = size->second;
        if (parser.isSet(shared.bpp)) {
            const std::string value = parser.value(shared.bpp);
            if (value != "4" && value != "8")
                return commandLine.usageError("--bpp takes 4 or 8");
            // Without --bpp the default in FrameOptions stays.
            request.frames.bpp = value == "8" ? 8 : 4;
        }
        if (const std::optional<int> status = parsePaletteOptions(commandLine, shared, &request.palette))
            return *status;
        // The checked bank range is copied into the frame options, which is what convertFrames
        // reads.
        request.frames.firstBank = request.palette.firstBank;
        request.frames.banks = request.palette.banks;
        request.frames.dedup = parser.isSet(dedupFrames);
        // Pictures produce no attribute array, so a compression for it is refused rather than
        // ignored.
        if (parser.isSet(compressOam))
            return commandLine.usageError("--compress-oam applies to projects; a picture has no attributes");
        if (parser.isSet(compressFrames) && !request.frames.dedup)
            return commandLine.usageError("--compress-frames needs --dedup-frames, which writes the frame table");
    }
    // Runs after the kind checks, so every kind, including those the input will not produce, gets
    // --compress or its own override.
    if (const std::optional<int> status = parseCompressionOptions(commandLine, shared.compress,
                                                                  {{&shared.compressTiles, &request.compressTiles},
                                                                   {&compressOam, &request.compressOam},
                                                                   {&shared.compressPal, &request.compressPal},
                                                                   {&compressFrames, &request.compressFrames}}))
        return *status;

    // Every file read is listed for the dependency file: the input, and the fixed palette when one
    // is given.
    std::vector<std::string> read{request.input};
    Error error;
    const std::string &paletteFile = request.palette.paletteFile;
    // Only a picture can get here with a file, since a project refuses --palette and never runs
    // parsePaletteOptions.
    if (!paletteFile.empty()) {
        request.frames.palette = gba::loadFixedPalette(paletteFile, &error);
        if (!request.frames.palette)
            return failure(concat("cannot read palette ", paletteFile, ": ", error));
        read.push_back(paletteFile);
    }
    std::optional<SpriteConversion> conversion
        = project ? convertProject(request, &error) : convertPicture(request, &error);
    // Compression runs on all arrays before anything is written, so a compression failure leaves
    // no partial outputs from this step.
    if (!conversion || !compressArrays(conversion->arrays, &error))
        return failure(error);
    std::int64_t bytes = 0;
    // A nonzero status from writing is returned as it is. bytes excludes the dependency file.
    if (const int status
        = writeGbaOutputs(gbaOutputFiles(request.output, conversion->arrays), request.output, read, &bytes))
        return status;
    if (!request.output.quiet)
        std::printf("%s, %lld bytes written (%s)\n", conversion->account.c_str(), static_cast<long long>(bytes),
                    arraySummary(conversion->arrays).c_str());
    return ExitDone;
}

} // namespace mason
