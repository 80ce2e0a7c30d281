#pragma once

// What the Game Boy Advance commands (gba-bg, gba-obj) share: the options of
// their outputs, palettes and compression, and the writing of their arrays,
// dependency file and summary.

#include "cli/commandline.h"

#include "common/bytes.h"
#include "common/error.h"
#include "common/savefile.h"
#include "gba/compress/compression.h"
#include "gba/outputs.h"
#include "gba/tiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mason {

// The options both commands take; the output's help text names each
// command's files.
struct GbaSharedOptions {
    GbaSharedOptions(const char *outputHelp, const char *bppHelp);

    CommandOption output;
    CommandOption format;
    CommandOption name;
    CommandOption bpp;
    CommandOption banks;
    CommandOption firstBank;
    CommandOption palette;
    CommandOption transparent;
    CommandOption compress;
    CommandOption compressTiles;
    CommandOption compressPal;
    CommandOption depfile;
    CommandOption quiet;
};

// Where and how the outputs are written.
struct GbaOutputRequest {
    std::string outBase;
    std::string format = "c";
    std::string name;
    std::string depfile;
    bool quiet = false;
    std::string origin{gba::BackgroundOrigin}; // what the sources' first line says wrote them
};

// -o, --format, --name, --depfile and --quiet, checked; the exit status of a
// usage error. `command` names the command in messages.
std::optional<int> parseOutputOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                      const char *command, GbaOutputRequest *request);

// The palette options of a 4bpp conversion.
struct GbaPaletteRequest {
    int firstBank = 0;
    int banks = 16;
    gba::Transparency transparency;
    std::string paletteFile;
};

// --first-bank, --banks, --transparent and --palette, checked.
std::optional<int> parsePaletteOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                       GbaPaletteRequest *request);

// --compress and the options of one kind, each pair an option and where its
// value goes; a kind's option wins over --compress, which sets every kind
// not named.
std::optional<int>
parseCompressionOptions(const CommandLine &commandLine, const CommandOption &every,
                        const std::vector<std::pair<const CommandOption *, gba::Compression *>> &kinds);

// An unsigned decimal option inside [low, high], or nothing.
std::optional<int> numberIn(std::string_view text, int low, int high);

// One array of a conversion: its label in the summary, its symbol in the
// sources, its file with --format bin, its element size uncompressed, the
// compression asked for, its bytes as the console reads them and as written.
struct GbaOutputArray {
    std::string label;
    std::string symbol;
    std::string binPath;
    int elementBytes = 1;
    Bytes raw;
    gba::Compression compression = gba::Compression::None;
    gba::ArrayBytes written;
};

// Encodes every array as asked.
bool compressArrays(std::vector<GbaOutputArray> &arrays, Error *error);

// The files of a conversion, in a fixed order. A compressed array is a
// stream of whole words, so the sources hold it as 32-bit elements and its
// size constant counts the stream's bytes.
std::vector<FileBytes> gbaOutputFiles(const GbaOutputRequest &request, const std::vector<GbaOutputArray> &arrays);

// The summary's account of each array: "tiles 2048 -> 1210 lz77, ...".
std::string arraySummary(const std::vector<GbaOutputArray> &arrays);

// Writes the files and the dependency file (naming `read`) through
// writeOutputs. Returns the exit status, and in `bytes` the bytes of the
// files besides the dependency file.
int writeGbaOutputs(std::vector<FileBytes> files, const GbaOutputRequest &request, const std::vector<std::string> &read,
                    std::int64_t *bytes);

} // namespace mason
