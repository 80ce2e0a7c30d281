/*
 * Holds the option handling and output writing that the GBA conversion commands share. The options
 * are declared once in GbaSharedOptions, and the parse helpers check them into output, palette and
 * compression requests or return a usage-error status. After a command fills its GbaOutputArray
 * list, compressArrays fills each array's written bytes. gbaOutputFiles lays those out as bin
 * files or as a source plus a header. writeGbaOutputs adds the dependency file and writes
 * everything. arraySummary reports raw against written sizes and must run after compression.
 */
#include "cli/gba_shared.h"

#include "common/text.h"
#include "gba/colour.h"

#include <algorithm>
#include <cstdio>

namespace mason {

namespace {

// The last component of a path, as the outputs' default name takes it.
std::string fileNameOf(const std::string &path)
{
    // Only '/' separates components. "out/hero" gives "hero", and a path without a slash is
    // returned whole.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// Where an option has two names, the short one is listed first and the long one last. Callers rely
// on this order when building messages from names.
GbaSharedOptions::GbaSharedOptions(const char *outputHelp, const char *bppHelp)
    : output({"o", "output"}, outputHelp, "OUTBASE"), format({"format"}, "c, asm or bin (default c).", "FORMAT"),
      name({"name"}, "The symbols' prefix (default: OUTBASE's file name as a C identifier).", "NAME"),
      bpp({"bpp"}, bppHelp, "BPP"),
      banks({"banks"}, "At 4bpp, the most palette banks to use, 1-16 (default 16 - B).", "N"),
      firstBank({"first-bank"}, "The hardware palette bank of the first bank, 0-15 (default 0).", "B"),
      palette({"palette"},
              "A fixed palette instead of one built from the inputs: a .pal.bin of an earlier run, or a picture "
              "whose pixels in row order are the entries.",
              "FILE"),
      transparent({"transparent"},
                  "Pixels of this colour (compared in 15 bits) are transparent, besides alpha 0 and index 0.",
                  "RRGGBB"),
      compress({"compress"},
               "none, lz77, rle, huff4, huff8 or auto (default none): the console's BIOS compression of every "
               "array; auto takes each array's smallest form.",
               "METHOD"),
      compressTiles({"compress-tiles"}, "The compression of the tiles (overrides --compress).", "METHOD"),
      compressPal({"compress-pal"}, "The compression of the palette (overrides --compress).", "METHOD"),
      depfile({"depfile"}, "Also write a Make rule naming every output and every file read.", "FILE"),
      quiet({"quiet"}, "Print no summary line.")
{}

std::optional<int> parseOutputOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                      const char *command, GbaOutputRequest *request)
{
    const OptionParser &parser = commandLine.parser;
    request->outBase = parser.value(options.output);
    // An empty OUTBASE is refused, since every output path is built by appending to it.
    if (request->outBase.empty())
        return commandLine.usageError("missing -o OUTBASE");
    if (request->outBase == "-")
        return commandLine.usageError(concat(command, " writes files; '-' is not an output here"));
    if (parser.isSet(options.format)) {
        request->format = parser.value(options.format);
        if (request->format != "c" && request->format != "asm" && request->format != "bin")
            return commandLine.usageError("--format takes c, asm or bin");
    }
    // The default name is OUTBASE's last component made into a C identifier. An explicit --name
    // must already be one, which is the case when cIdentifier leaves it unchanged.
    request->name
        = parser.isSet(options.name) ? parser.value(options.name) : gba::cIdentifier(fileNameOf(request->outBase));
    if (gba::cIdentifier(request->name) != request->name)
        return commandLine.usageError(concat("--name ", request->name, " is not a C identifier"));
    request->depfile = parser.value(options.depfile);
    request->quiet = parser.isSet(options.quiet);
    return std::nullopt;
}

std::optional<int> parsePaletteOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                       GbaPaletteRequest *request)
{
    const OptionParser &parser = commandLine.parser;
    // The first bank is read before --banks because it sets the upper bound of --banks.
    if (parser.isSet(options.firstBank)) {
        const std::optional<int> value = numberIn(parser.value(options.firstBank), 0, 15);
        if (!value)
            return commandLine.usageError("--first-bank takes 0 to 15");
        request->firstBank = *value;
    }
    // The default uses every bank from the first one on. Example: --first-bank 12 gives 4 banks,
    // and --banks then accepts only 1 to 4.
    request->banks = 16 - request->firstBank;
    if (parser.isSet(options.banks)) {
        const std::optional<int> value = numberIn(parser.value(options.banks), 1, 16 - request->firstBank);
        if (!value)
            return commandLine.usageError(
                concat("--banks takes 1 to ", 16 - request->firstBank, " from bank ", request->firstBank));
        request->banks = *value;
    }
    if (parser.isSet(options.transparent)) {
        const std::string value = parser.value(options.transparent);
        // Exactly six hex digits are checked first, so stoul below always succeeds. Example:
        // "FF00FF" becomes 0xFF00FF before toColour.
        if (value.size() != 6 || !std::all_of(value.begin(), value.end(), isHexDigit))
            return commandLine.usageError("--transparent takes a colour as RRGGBB");
        request->transparency.colour = gba::toColour(static_cast<std::uint32_t>(std::stoul(value, nullptr, 16)));
    }
    request->paletteFile = parser.value(options.palette);
    return std::nullopt;
}

std::optional<int>
parseCompressionOptions(const CommandLine &commandLine, const CommandOption &every,
                        const std::vector<std::pair<const CommandOption *, gba::Compression *>> &kinds)
{
    const OptionParser &parser = commandLine.parser;
    const auto refusal = [&](const CommandOption &option) {
        return commandLine.usageError(
            concat("--", option.names.front(), " takes none, lz77, rle, huff4, huff8 or auto"));
    };
    // Without --compress, every kind not named on its own gets None.
    gba::Compression all = gba::Compression::None;
    if (parser.isSet(every)) {
        const std::optional<gba::Compression> value = gba::parseCompression(parser.value(every));
        if (!value)
            return refusal(every);
        all = *value;
    }
    // Example: "--compress lz77 --compress-pal none" sets tiles, oam and frames to lz77 and pal to
    // none.
    for (const auto &[option, target] : kinds) {
        if (!parser.isSet(*option)) {
            *target = all;
            continue;
        }
        const std::optional<gba::Compression> value = gba::parseCompression(parser.value(*option));
        if (!value)
            return refusal(*option);
        *target = *value;
    }
    return std::nullopt;
}

std::optional<int> numberIn(std::string_view text, int low, int high)
{
    const std::optional<int> value = decimalInt(text);
    // A leading '+' is refused even when decimalInt accepts it and the value is in range, so "+3"
    // is not a number here.
    if (!value || *value < low || *value > high || text.starts_with('+'))
        return std::nullopt;
    return value;
}

bool compressArrays(std::vector<GbaOutputArray> &arrays, Error *error)
{
    // Stops at the first array that cannot be compressed. Arrays before it already hold their
    // written bytes, but the caller fails anyway.
    for (GbaOutputArray &array : arrays) {
        Error reason;
        std::optional<gba::ArrayBytes> written = gba::compressArray(array.raw, array.compression, &reason);
        if (!written)
            return fail(error, concat("cannot compress ", array.symbol, ": ", reason));
        array.written = std::move(*written);
    }
    return true;
}

std::vector<FileBytes> gbaOutputFiles(const GbaOutputRequest &request, const std::vector<GbaOutputArray> &arrays)
{
    std::vector<FileBytes> files;
    // In bin form each array becomes its own file, in array order, holding only the written bytes.
    if (request.format == "bin") {
        for (const GbaOutputArray &array : arrays)
            files.push_back({array.binPath, array.written.bytes});
        return files;
    }
    std::vector<gba::DataArray> data;
    for (const GbaOutputArray &array : arrays) {
        const bool compressed = array.written.compression != gba::Compression::None;
        // Compressed streams are declared as 32-bit elements, while uncompressed arrays keep their
        // own element size.
        data.push_back({array.symbol, compressed ? 4 : array.elementBytes, array.written.bytes});
    }
    const std::string &base = request.outBase;
    const std::string header = base + ".h";
    const auto bytesOf = [](const std::string &text) {
        const ByteView view = asBytes(text);
        return Bytes(view.begin(), view.end());
    };
    if (request.format == "asm")
        files.push_back({base + ".s", bytesOf(gba::formatAsmSource(data, request.origin))});
    else
        files.push_back({base + ".c", bytesOf(gba::formatCSource(fileNameOf(header), data, request.origin))});
    std::string guard = request.name + "_H";
    // Only ASCII lowercase is raised, so name "hero" gives the include guard "HERO_H".
    std::transform(guard.begin(), guard.end(), guard.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    files.push_back({header, bytesOf(gba::formatHeader(guard, data, request.origin))});
    return files;
}

std::string arraySummary(const std::vector<GbaOutputArray> &arrays)
{
    std::string text;
    // Each entry pairs the raw size with the written size. The written sizes are only meaningful
    // once compressArrays has run.
    for (const GbaOutputArray &array : arrays)
        text += concat(text.empty() ? "" : ", ", array.label, ' ', array.raw.size(), " -> ", array.written.bytes.size(),
                       ' ', gba::formatCompression(array.written.compression));
    return text;
}

int writeGbaOutputs(std::vector<FileBytes> files, const GbaOutputRequest &request, const std::vector<std::string> &read,
                    std::int64_t *bytes)
{
    *bytes = 0;
    std::vector<std::string> targets;
    for (const FileBytes &file : files) {
        *bytes += static_cast<std::int64_t>(file.bytes.size());
        targets.push_back(file.path);
    }
    if (!request.depfile.empty()) {
        // The rule names every output as a target and every file read as a prerequisite.
        const std::string rule = gba::formatDepfile(targets, read);
        const ByteView view = asBytes(rule);
        files.push_back({request.depfile, Bytes(view.begin(), view.end())});
    }
    return writeOutputs(read, files);
}

} // namespace mason
