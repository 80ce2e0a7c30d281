// mason sprite-import: the sprite editor's picture import without a window.
#include "cli/commandline.h"
#include "cli/commands.h"

#include "common/savefile.h"

#include "sprite_editor/core/importjob.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <QBuffer>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <tuple>

using namespace spritemason;

namespace mason {

namespace {

const char kUsage[]
    = "mason sprite-import PROJECT PICTURE --area FIRST:LAST [--depth 16|256] [--bank B]\n"
      "         [--start S] [--colours N] [--scale [--keep-aspect]] [--x X] [--y Y]\n"
      "         [--overwrite] [-o OUT.velk] [--preview OUT.png|OUT.bmp]";

const char kDescription[]
    = "Imports a picture into a rectangle of blocks as the editor's sprite import does: the picture is\n"
      "cut (or scaled) to the rectangle, reduced to the chosen number of colours and written into the\n"
      "blocks and into the palette from the start index on. Prints what it wrote. - as OUT.velk or as\n"
      "the preview writes standard output (the line then goes to standard error).";

int failure(const QString &why)
{
    std::fprintf(stderr, "mason: %s\n", qPrintable(why));
    return 1;
}

// A whole decimal number (an optional minus sign and digits only).
std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace() || text.front() == u'+')
        return std::nullopt;
    return value;
}

// The command's options, in the order --help lists them.
struct Options {
    QCommandLineOption area{QStringLiteral("area"),
                            QStringLiteral("Top-left and bottom-right block (0..1023; row = index / 32, column = "
                                           "index % 32); 256 colours take whole block pairs."),
                            QStringLiteral("FIRST:LAST")};
    QCommandLineOption depth{QStringLiteral("depth"), QStringLiteral("Colour depth of the import (default 16)."),
                             QStringLiteral("16|256")};
    QCommandLineOption bank{QStringLiteral("bank"),
                            QStringLiteral("Selected palette bank 0..15 (default 0; 16 colours only)."),
                            QStringLiteral("B")};
    QCommandLineOption start{QStringLiteral("start"),
                             QStringLiteral("First palette index, 1..15 or 1..255 (default 1)."), QStringLiteral("S")};
    QCommandLineOption colours{QStringLiteral("colours"),
                               QStringLiteral("Colours to use, 1..16-S or 1..256-S (default the largest)."),
                               QStringLiteral("N")};
    QCommandLineOption scale{QStringLiteral("scale"), QStringLiteral("Scale the picture to the area (default: crop).")};
    QCommandLineOption keepAspect{QStringLiteral("keep-aspect"),
                                  QStringLiteral("With --scale: keep the picture's aspect ratio.")};
    QCommandLineOption x{QStringLiteral("x"),
                         QStringLiteral("Crop offset (also --x X) in picture pixels from the left, 0..picture "
                                        "width - area width (default 0)."),
                         QStringLiteral("X")};
    QCommandLineOption y{QStringLiteral("y"),
                         QStringLiteral("Crop offset (also --y Y) in picture pixels up from the bottom, "
                                        "0..picture height - area height (default 0)."),
                         QStringLiteral("Y")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Import over defined sprites of the same depth.")};
    QCommandLineOption output{QStringList{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write the result there (default: PROJECT itself; - for standard "
                                             "output)."),
                              QStringLiteral("OUT.velk")};
    QCommandLineOption preview{QStringLiteral("preview"),
                               QStringLiteral("Also write the preview picture, PNG or BMP by the extension (- for "
                                              "standard output, PNG)."),
                               QStringLiteral("OUT.png")};
};

// What the command line asks for, once it passed every check that needs no file.
struct Request {
    QString picture;
    ImportJob job;
    QString output;
    QString preview;
    const char *previewFormat = "PNG";
};

// The picture type a preview name asks for; nothing for a type the preview
// is not written in.
std::optional<const char *> previewFormat(const QString &path)
{
    if (path == u"-")
        return "PNG";
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"png")
        return "PNG";
    if (extension == u"bmp")
        return "BMP";
    return std::nullopt;
}

// Reads the options into the request; a usage error's reason otherwise.
std::optional<QString> parseOptions(const QCommandLineParser &parser, const Options &options, Request &request)
{
    const auto integer = [&](const QCommandLineOption &option, int minimum, int maximum,
                             std::optional<int> &into) -> std::optional<QString> {
        if (!parser.isSet(option))
            return std::nullopt;
        const QString text = parser.value(option);
        into = number(text);
        if (!into || *into < minimum || *into > maximum)
            return QStringLiteral("--%1 takes %2..%3, not '%4'")
                .arg(option.names().constLast())
                .arg(minimum)
                .arg(maximum)
                .arg(text);
        return std::nullopt;
    };
    ImportJob &job = request.job;
    const QStringList positional = parser.positionalArguments();
    job.projectName = positional[0];
    request.picture = positional[1];

    if (!parser.isSet(options.area))
        return QStringLiteral("--area FIRST:LAST is required");
    const QString area = parser.value(options.area);
    const QStringList corners = area.split(u':');
    const std::optional<int> first = corners.size() == 2 ? number(corners[0]) : std::nullopt;
    const std::optional<int> last = corners.size() == 2 ? number(corners[1]) : std::nullopt;
    if (!first || !last)
        return QStringLiteral("--area takes FIRST:LAST, not '%1'").arg(area);
    job.rectangle = {*first, *last};

    std::optional<int> depth, bank, start, colours, x, y;
    if (auto error = integer(options.depth, 16, 256, depth))
        return error;
    if (depth && *depth != 16 && *depth != 256)
        return QStringLiteral("--depth takes 16 or 256");
    job.depth256 = depth == 256;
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
        return QStringLiteral("--keep-aspect needs --scale");
    if (scale && (x || y))
        return QStringLiteral("--x and --y are crop offsets; they do not go with --scale");
    settings.offsetX = x.value_or(0);
    settings.offsetY = y.value_or(0);

    if (!makeImportRequest(job.rectangle.start, job.rectangle.end, job.depth256))
        return importRefusalText(ImportRefusal::NotARectangle, job);
    const SpinRange starts = startIndexRange(job.depth256);
    if (start && *start != starts.clamp(*start))
        return QStringLiteral("--start takes %1..%2 with %3 colours")
            .arg(starts.minimum)
            .arg(starts.maximum)
            .arg(paletteReach(job.depth256));
    settings.startIndex = start.value_or(1);
    const SpinRange counts = colourCountRange(job.depth256, settings.startIndex);
    if (colours && *colours != counts.clamp(*colours))
        return QStringLiteral("--colours takes %1..%2 here").arg(counts.minimum).arg(counts.maximum);
    settings.colours = colours.value_or(counts.maximum);

    request.output = parser.isSet(options.output) ? parser.value(options.output) : job.projectName;
    request.preview = parser.value(options.preview);
    if (request.output.isEmpty() || (parser.isSet(options.preview) && request.preview.isEmpty()))
        return QStringLiteral("-o and --preview need a file name");
    if (!request.preview.isEmpty()) {
        const auto format = previewFormat(request.preview);
        if (!format)
            return QStringLiteral("--preview writes a .png or .bmp picture, not '%1'").arg(request.preview);
        request.previewFormat = *format;
        if (request.preview == u"-" && request.output == u"-")
            return QStringLiteral("-o and --preview cannot both be standard output");
    }
    return std::nullopt;
}

QByteArray encodePicture(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

int runSpriteImport(const QStringList &args)
{
    CommandLine commandLine(kUsage, kDescription);
    const Options options;
    commandLine.parser.addOptions({options.area, options.depth, options.bank, options.start, options.colours,
                                   options.scale, options.keepAspect, options.x, options.y, options.overwrite,
                                   options.output, options.preview});
    commandLine.parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The sprite project (.velk)."));
    commandLine.parser.addPositionalArgument(QStringLiteral("PICTURE"),
                                             QStringLiteral("The picture: BMP, JPEG, GIF or PNG."));
    if (const std::optional<int> status = commandLine.parse(args, 2))
        return *status;
    Request request;
    if (const auto error = parseOptions(commandLine.parser, options, request))
        return commandLine.usageError(*error);
    ImportJob &job = request.job;
    // Writing the project back onto itself is an in-place update; any other
    // output that is an input, or the other output, is refused before
    // anything is read.
    QStringList outputs{request.output};
    if (!request.preview.isEmpty())
        outputs << request.preview;
    std::optional<QString> clash = findOutputClash({request.picture}, outputs);
    if (!clash && !request.preview.isEmpty())
        clash = findOutputClash({job.projectName}, {request.preview});
    if (clash)
        return failure(*clash);

    SpriteProject project;
    QString why;
    if (!loadProjectFile(project, job.projectName, &why)) {
        if (const std::optional<QString> other = otherFileKind(job.projectName, QStringLiteral("sprite project")))
            return failure(*other);
        return failure(QStringLiteral("cannot load sprite project %1: %2").arg(job.projectName, why));
    }
    const PictureRead read = spritemason::loadImportPicture(request.picture);
    if (read.fault != spritemason::PictureFault::None) {
        if (const std::optional<QString> other = otherFileKind(request.picture, QStringLiteral("picture")))
            return failure(*other);
        return failure(QStringLiteral("cannot read picture %1: %2").arg(request.picture, read.reason));
    }
    job.picture = read.picture;

    const ImportJobResult result = runImportJob(project, job);
    if (!result.outcome)
        return isUsageRefusal(result.refusal) ? commandLine.usageError(result.text) : failure(result.text);

    // One set: no file takes its name before every one is written.
    QList<FileBytes> files;
    if (!request.preview.isEmpty())
        files.append({request.preview, encodePicture(result.outcome->rendering.preview, request.previewFormat)});
    files.append({request.output, encodeProject(project)});
    QString failed;
    if (!saveAllBytes(files, &why, &failed))
        return failure(QStringLiteral("cannot write %1: %2").arg(failed, why));
    // Standard output that carries a file carries nothing else.
    const bool fileOnStandardOutput = request.output == u"-" || request.preview == u"-";
    std::fprintf(fileOnStandardOutput ? stderr : stdout, "%s\n", qPrintable(importSummary(*result.outcome)));
    return 0;
}

} // namespace mason
