// mason sprite-import: the sprite editor's picture import without a window.
#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/picturefile.h"

#include "common/text.h"
#include "sprite_editor/core/importjob.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <cstdio>
#include <optional>
#include <tuple>

using namespace spritemason;

namespace mason {

namespace {

// The usage lines that CommandLine shows, wrapped by hand to fit the help.
const char kUsage[]
    = "mason sprite-import PROJECT PICTURE --area FIRST:LAST [--depth 16|256] [--bank B]\n"
      "         [--start S] [--colours N] [--scale [--keep-aspect]] [--x X] [--y Y]\n"
      "         [--overwrite] [-o OUT.velk] [--preview OUT.png|OUT.bmp]";

const char kDescription[]
    = "Imports a picture into a rectangle of blocks as the editor's sprite import does: the picture is\n"
      "cut (or scaled) to the rectangle, reduced to the chosen number of colours and written into the\n"
      "blocks and into the palette from the start index on. Prints what it wrote. - as OUT.velk or as\n"
      "the preview writes standard output (the line then goes to standard error).";

bool isBlank(char c)
{
    // Space plus the control characters from tab to carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A whole decimal number (an optional minus sign and digits only).
std::optional<int> number(std::string_view text)
{
    // Leading or trailing blanks and a '+' are refused before decimalInt sees the text, so " 5",
    // "5 " and "+5" fail while "-3" goes on to it.
    if (text.empty() || isBlank(text.front()) || isBlank(text.back()) || text.front() == '+')
        return std::nullopt;
    return decimalInt(text);
}

// The command's options, in the order --help lists them.
struct Options {
    // The same order is passed to addOptions below, so this order is also the order of --help.
    CommandOption area{{"area"},
                       "Top-left and bottom-right block (0..1023; row = index / 32, column = index % 32); 256 "
                       "colours take whole block pairs.",
                       "FIRST:LAST"};
    CommandOption depth{{"depth"}, "Colour depth of the import (default 16).", "16|256"};
    CommandOption bank{{"bank"}, "Selected palette bank 0..15 (default 0; 16 colours only).", "B"};
    CommandOption start{{"start"}, "First palette index, 1..15 or 1..255 (default 1).", "S"};
    CommandOption colours{{"colours"}, "Colours to use, 1..16-S or 1..256-S (default the largest).", "N"};
    CommandOption scale{{"scale"}, "Scale the picture to the area (default: crop)."};
    CommandOption keepAspect{{"keep-aspect"}, "With --scale: keep the picture's aspect ratio."};
    CommandOption x{{"x"},
                    "Crop offset (also --x X) in picture pixels from the left, 0..picture width - area width "
                    "(default 0).",
                    "X"};
    CommandOption y{{"y"},
                    "Crop offset (also --y Y) in picture pixels up from the bottom, 0..picture height - area height "
                    "(default 0).",
                    "Y"};
    CommandOption overwrite{{"overwrite"}, "Import over defined sprites of the same depth."};
    CommandOption output{
        {"o", "output"}, "Write the result there (default: PROJECT itself; - for standard output).", "OUT.velk"};
    CommandOption preview{{"preview"},
                          "Also write the preview picture, PNG or BMP by the extension (- for standard output, PNG).",
                          "OUT.png"};
};

enum class PreviewFormat { Png, Bmp };

// What the command line asks for, once it passed every check that needs no file.
struct Request {
    // The file to read the picture from; the project's path is stored in job.projectName.
    std::string picture;
    ImportJob job;
    std::string output;
    std::string preview;
    PreviewFormat previewFormat = PreviewFormat::Png;
};

// The picture type a preview name asks for, by the extension of its file
// name; nothing for a type the preview is not written in.
std::optional<PreviewFormat> previewFormat(const std::string &path)
{
    // "-" always means PNG on standard output; there is no name to take an extension from.
    if (path == "-")
        return PreviewFormat::Png;
    const std::size_t slash = path.rfind('/');
    // The extension comes from the last path component only and is lowercased: "out/Pic.PNG" is
    // png, while "dir.bmp/pic" has none and is refused.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (char &c : extension)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    if (extension == "png")
        return PreviewFormat::Png;
    if (extension == "bmp")
        return PreviewFormat::Bmp;
    return std::nullopt;
}

// Reads the options into the request; a usage error's reason otherwise.
std::optional<std::string> parseOptions(const OptionParser &parser, const Options &options, Request &request)
{
    // An option that was not given leaves `into` empty and is no error; a given one must be a
    // whole number within the limits, otherwise the message names its last name, e.g. "--bank
    // takes 0..15, not '16'".
    const auto integer = [&](const CommandOption &option, int minimum, int maximum,
                             std::optional<int> &into) -> std::optional<std::string> {
        if (!parser.isSet(option))
            return std::nullopt;
        const std::string text = parser.value(option);
        into = number(text);
        if (!into || *into < minimum || *into > maximum)
            return concat("--", option.names.back(), " takes ", minimum, "..", maximum, ", not '", text, '\'');
        return std::nullopt;
    };
    ImportJob &job = request.job;
    const std::vector<std::string> &positional = parser.positionalArguments();
    // PROJECT and PICTURE are the first two positional arguments.
    job.projectName = positional[0];
    request.picture = positional[1];

    if (!parser.isSet(options.area))
        return "--area FIRST:LAST is required";
    const std::string area = parser.value(options.area);
    const std::size_t colon = area.find(':');
    // Exactly one colon is needed: "5:40" gives two corners, while "540" and "5:40:7" are refused.
    const bool twoCorners = colon != std::string::npos && area.find(':', colon + 1) == std::string::npos;
    const std::optional<int> first = twoCorners ? number(std::string_view(area).substr(0, colon)) : std::nullopt;
    const std::optional<int> last = twoCorners ? number(std::string_view(area).substr(colon + 1)) : std::nullopt;
    if (!first || !last)
        return concat("--area takes FIRST:LAST, not '", area, '\'');
    job.rectangle = {*first, *last};

    std::optional<int> depth, bank, start, colours, x, y;
    if (auto error = integer(options.depth, 16, 256, depth))
        return error;
    // The range check lets every value from 16 to 256 through, so 100 is caught here; without
    // --depth the import is 16 colours.
    if (depth && *depth != 16 && *depth != 256)
        return "--depth takes 16 or 256";
    job.depth256 = depth == 256;
    // Loose limits only: start and colours are checked against the depth's real ranges below, once
    // depth and start are known.
    for (auto [option, minimum, maximum, into] : {
             std::tuple{&options.bank, 0, 15, &bank},
             std::tuple{&options.start, 1, 255, &start},
             std::tuple{&options.colours, 1, 255, &colours},
             std::tuple{&options.x, 0, MaxPictureSide, &x},
             std::tuple{&options.y, 0, MaxPictureSide, &y},
         }) {
        if (auto error = integer(*option, minimum, maximum, *into))
            return error;
    }
    job.bank = bank.value_or(0);
    job.overwrite = parser.isSet(options.overwrite);
    const bool scale = parser.isSet(options.scale);
    ImportSettings &settings = job.settings;
    settings.mode = scale ? PlacementMode::Scale : PlacementMode::Crop;
    settings.keepAspect = parser.isSet(options.keepAspect);
    if (settings.keepAspect && !scale)
        return "--keep-aspect needs --scale";
    // Scaling uses the whole picture, so an offset would have no meaning.
    if (scale && (x || y))
        return "--x and --y are crop offsets; they do not go with --scale";
    settings.offsetX = x.value_or(0);
    settings.offsetY = y.value_or(0);

    // The corners must make a rectangle for this depth; this is checked before any file is read.
    if (!makeImportRequest(job.rectangle.start, job.rectangle.end, job.depth256))
        return importRefusalText(ImportRefusal::NotARectangle, job);
    const SpinRange starts = startIndexRange(job.depth256);
    // A start outside its range differs from its clamped value; with 16 colours the help gives
    // 1..15, so --start 20 is refused.
    if (start && *start != starts.clamp(*start))
        return concat("--start takes ", starts.minimum, "..", starts.maximum, " with ", paletteReach(job.depth256),
                      " colours");
    settings.startIndex = start.value_or(1);
    // The colour range depends on the start: with 16 colours and start 5 the help's 1..16-S gives
    // 1..11, and 11 is the default.
    const SpinRange counts = colourCountRange(job.depth256, settings.startIndex);
    if (colours && *colours != counts.clamp(*colours))
        return concat("--colours takes ", counts.minimum, "..", counts.maximum, " here");
    settings.colours = colours.value_or(counts.maximum);

    // Without -o the result replaces PROJECT itself.
    request.output = parser.isSet(options.output) ? parser.value(options.output) : job.projectName;
    request.preview = parser.value(options.preview);
    // Catches "-o=" and "--preview=", which are set but empty.
    if (request.output.empty() || (parser.isSet(options.preview) && request.preview.empty()))
        return "-o and --preview need a file name";
    if (!request.preview.empty()) {
        const std::optional<PreviewFormat> format = previewFormat(request.preview);
        if (!format)
            return concat("--preview writes a .png or .bmp picture, not '", request.preview, '\'');
        request.previewFormat = *format;
        // Two files cannot both go to one standard output.
        if (request.preview == "-" && request.output == "-")
            return "-o and --preview cannot both be standard output";
    }
    return std::nullopt;
}

} // namespace

int runSpriteImport(const Arguments &args)
{
    CommandLine commandLine(kUsage, kDescription);
    const Options options;
    commandLine.parser.addOptions({&options.area, &options.depth, &options.bank, &options.start, &options.colours,
                                   &options.scale, &options.keepAspect, &options.x, &options.y, &options.overwrite,
                                   &options.output, &options.preview});
    commandLine.parser.addPositionalArgument("PROJECT", "The sprite project (.velk).");
    commandLine.parser.addPositionalArgument("PICTURE", "The picture: BMP, JPEG, GIF or PNG.");
    if (const std::optional<int> status = commandLine.parse(args, 2))
        return *status;
    Request request;
    if (const std::optional<std::string> error = parseOptions(commandLine.parser, options, request))
        return commandLine.usageError(*error);
    ImportJob &job = request.job;
    // Writing the project back onto itself is an in-place update; any other
    // output that is an input, or the other output, is refused before
    // anything is read.
    std::vector<std::string> outputs{request.output};
    if (!request.preview.empty())
        outputs.push_back(request.preview);
    // The picture may be neither output; the project may not be the preview. The project as output
    // is left out of the check because an in-place update is allowed.
    std::optional<std::string> clash = findOutputClash({request.picture}, outputs);
    if (!clash && !request.preview.empty())
        clash = findOutputClash({job.projectName}, {request.preview});
    if (clash)
        return failure(*clash);

    SpriteProject project;
    Error why;
    // The project is read before the picture, so a bad project is reported first.
    if (!loadProjectFile(project, job.projectName, &why))
        return inputFailure(job.projectName, "sprite project",
                            concat("cannot load sprite project ", job.projectName, ": ", why));
    const PictureRead read = loadImportPicture(request.picture);
    if (read.fault != spritemason::PictureFault::None)
        return inputFailure(request.picture, "picture",
                            concat("cannot read picture ", request.picture, ": ", read.reason));
    job.picture = read.picture;

    // runImportJob writes into `project` itself; on refusal, a refusal caused by the command line
    // is reported as a usage error, any other one as a plain failure.
    const ImportJobResult result = runImportJob(project, job);
    if (!result.outcome)
        return isUsageRefusal(result.refusal) ? commandLine.usageError(result.text) : failure(result.text);

    // One set: no file takes its name before every one is written.
    std::vector<FileBytes> files;
    if (!request.preview.empty()) {
        // The preview comes from the import's rendering and is encoded in the format its extension
        // chose.
        const Image &preview = result.outcome->rendering.preview;
        files.push_back(
            {request.preview, request.previewFormat == PreviewFormat::Png ? encodePng(preview) : encodeBmp(preview)});
    }
    // The project is encoded after the import, so it carries the imported blocks and palette.
    files.push_back({request.output, encodeProject(project)});
    // A non-zero status from writing ends the command before the summary is printed.
    if (const int status = writeOutputs({}, files))
        return status;
    // Standard output that carries a file carries nothing else.
    const bool fileOnStandardOutput = request.output == "-" || request.preview == "-";
    // The summary moves to standard error when standard output carries a file, so that file's
    // bytes stay intact.
    std::fprintf(fileOnStandardOutput ? stderr : stdout, "%s\n", importSummary(*result.outcome).c_str());
    return ExitDone;
}

} // namespace mason
