#include "cli/gba_shared.h"

#include "gba/palette.h"
#include "common/picturereader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace mason {

namespace {

// Pictures larger than these are refused before their pixels are decoded.
constexpr int DecodeAllocationLimitMiB = 320;

} // namespace

GbaSharedOptions::GbaSharedOptions(const QString &outputHelp, const QString &bppHelp)
    : output(QStringList{"o", "output"}, outputHelp, "OUTBASE"),
      format("format", "c, asm or bin (default c).", "FORMAT"),
      name("name", "The symbols' prefix (default: OUTBASE's file name as a C identifier).", "NAME"),
      bpp("bpp", bppHelp, "BPP"), banks("banks", "At 4bpp, the most palette banks to use, 1-16 (default 16 - B).", "N"),
      firstBank("first-bank", "The hardware palette bank of the first bank, 0-15 (default 0).", "B"),
      palette("palette",
              "A fixed palette instead of one built from the inputs: a .pal.bin of an earlier run, or a picture "
              "whose pixels in row order are the entries.",
              "FILE"),
      transparent("transparent",
                  "Pixels of this colour (compared in 15 bits) are transparent, besides alpha 0 and index 0.",
                  "RRGGBB"),
      compress("compress",
               "none, lz77, rle, huff4, huff8 or auto (default none): the console's BIOS compression of every "
               "array; auto takes each array's smallest form.",
               "METHOD"),
      compressTiles("compress-tiles", "The compression of the tiles (overrides --compress).", "METHOD"),
      compressPal("compress-pal", "The compression of the palette (overrides --compress).", "METHOD"),
      depfile("depfile", "Also write a Make rule naming every output and every file read.", "FILE"),
      quiet("quiet", "Print no summary line.")
{}

std::optional<int> parseOutputOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                      const char *command, GbaOutputRequest *request)
{
    const QCommandLineParser &parser = commandLine.parser;
    request->outBase = parser.value(options.output);
    if (request->outBase.isEmpty())
        return commandLine.usageError("missing -o OUTBASE");
    if (request->outBase == "-")
        return commandLine.usageError(QStringLiteral("%1 writes files; '-' is not an output here").arg(command));
    if (parser.isSet(options.format)) {
        request->format = parser.value(options.format);
        if (request->format != "c" && request->format != "asm" && request->format != "bin")
            return commandLine.usageError("--format takes c, asm or bin");
    }
    request->name = parser.isSet(options.name) ? parser.value(options.name)
                                               : gba::cIdentifier(QFileInfo(request->outBase).fileName());
    if (gba::cIdentifier(request->name) != request->name)
        return commandLine.usageError(QStringLiteral("--name %1 is not a C identifier").arg(request->name));
    request->depfile = parser.value(options.depfile);
    request->quiet = parser.isSet(options.quiet);
    return std::nullopt;
}

std::optional<int> parsePaletteOptions(const CommandLine &commandLine, const GbaSharedOptions &options,
                                       GbaPaletteRequest *request)
{
    const QCommandLineParser &parser = commandLine.parser;
    if (parser.isSet(options.firstBank)) {
        const std::optional<int> value = numberIn(parser.value(options.firstBank), 0, 15);
        if (!value)
            return commandLine.usageError("--first-bank takes 0 to 15");
        request->firstBank = *value;
    }
    request->banks = 16 - request->firstBank;
    if (parser.isSet(options.banks)) {
        const std::optional<int> value = numberIn(parser.value(options.banks), 1, 16 - request->firstBank);
        if (!value)
            return commandLine.usageError(QStringLiteral("--banks takes 1 to %1 from bank %2")
                                              .arg(16 - request->firstBank)
                                              .arg(request->firstBank));
        request->banks = *value;
    }
    if (parser.isSet(options.transparent)) {
        const QString value = parser.value(options.transparent);
        const bool hexDigits = value.size() == 6 && std::all_of(value.begin(), value.end(), [](QChar c) {
                                   return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
                               });
        bool ok = false;
        const uint rgb = value.toUInt(&ok, 16);
        if (!hexDigits || !ok)
            return commandLine.usageError("--transparent takes a colour as RRGGBB");
        request->transparency.colour = gba::toColour(rgb);
    }
    request->paletteFile = parser.value(options.palette);
    return std::nullopt;
}

std::optional<int>
parseCompressionOptions(const CommandLine &commandLine, const QCommandLineOption &every,
                        const std::vector<std::pair<const QCommandLineOption *, gba::Compression *>> &kinds)
{
    const QCommandLineParser &parser = commandLine.parser;
    const auto parseOne = [&](const QCommandLineOption &option) -> std::optional<gba::Compression> {
        return gba::parseCompression(parser.value(option).toStdString());
    };
    const auto refusal = [&](const QCommandLineOption &option) {
        return commandLine.usageError(
            QStringLiteral("--%1 takes none, lz77, rle, huff4, huff8 or auto").arg(option.names().constFirst()));
    };
    gba::Compression all = gba::Compression::None;
    if (parser.isSet(every)) {
        const std::optional<gba::Compression> value = parseOne(every);
        if (!value)
            return refusal(every);
        all = *value;
    }
    for (const auto &[option, target] : kinds) {
        if (!parser.isSet(*option)) {
            *target = all;
            continue;
        }
        const std::optional<gba::Compression> value = parseOne(*option);
        if (!value)
            return refusal(*option);
        *target = *value;
    }
    return std::nullopt;
}

std::optional<int> numberIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

std::optional<QImage> loadGbaPicture(const QString &path, QString *error)
{
    PictureLimits limits;
    limits.allocationLimitMiB = DecodeAllocationLimitMiB;
    Picture picture = loadPicture(path, limits);
    if (picture.fault != PictureFault::None) {
        *error = picture.error;
        return std::nullopt;
    }
    return std::move(picture.image);
}

std::optional<std::vector<gba::Colour>> loadFixedPalette(const QString &path, QString *error)
{
    if (path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return std::nullopt;
        }
        // One byte past the largest palette tells a larger file apart.
        const QByteArray bytes = file.read(513);
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            return std::nullopt;
        }
        return gba::decodePalette(bytes, error);
    }
    const std::optional<QImage> image = loadGbaPicture(path, error);
    if (!image)
        return std::nullopt;
    return gba::paletteFromPicture(*image, error);
}

bool compressArrays(QList<GbaOutputArray> &arrays, QString *error)
{
    for (GbaOutputArray &array : arrays) {
        QString reason;
        std::optional<gba::ArrayBytes> written = gba::compressArray(array.raw, array.compression, &reason);
        if (!written) {
            *error = QStringLiteral("cannot compress %1: %2").arg(array.symbol, reason);
            return false;
        }
        array.written = std::move(*written);
    }
    return true;
}

QList<FileBytes> gbaOutputFiles(const GbaOutputRequest &request, const QList<GbaOutputArray> &arrays)
{
    QList<FileBytes> files;
    if (request.format == QLatin1String("bin")) {
        for (const GbaOutputArray &array : arrays)
            files.append({array.binPath, array.written.bytes});
        return files;
    }
    QList<gba::DataArray> data;
    for (const GbaOutputArray &array : arrays) {
        const bool compressed = array.written.compression != gba::Compression::None;
        data.append({array.symbol, compressed ? 4 : array.elementBytes, array.written.bytes});
    }
    const QString base = request.outBase;
    const QString header = base + ".h";
    if (request.format == QLatin1String("asm"))
        files.append({base + ".s", gba::formatAsmSource(data, request.origin)});
    else
        files.append({base + ".c", gba::formatCSource(QFileInfo(header).fileName(), data, request.origin)});
    files.append({header, gba::formatHeader(request.name.toUpper() + "_H", data, request.origin)});
    return files;
}

QString arraySummary(const QList<GbaOutputArray> &arrays)
{
    QStringList parts;
    for (const GbaOutputArray &array : arrays)
        parts.append(QStringLiteral("%1 %2 -> %3 %4")
                         .arg(array.label)
                         .arg(array.raw.size())
                         .arg(array.written.bytes.size())
                         .arg(QString::fromLatin1(gba::formatCompression(array.written.compression))));
    return parts.join(QStringLiteral(", "));
}

int writeGbaOutputs(QList<FileBytes> files, const GbaOutputRequest &request, const QStringList &read, qsizetype *bytes)
{
    *bytes = 0;
    QStringList targets;
    for (const FileBytes &file : files) {
        *bytes += file.bytes.size();
        targets.append(file.path);
    }
    if (!request.depfile.isEmpty())
        files.append({request.depfile, gba::formatDepfile(targets, read)});
    // An output that is also an input, or another output, is refused before
    // anything is written.
    QStringList outputs;
    for (const FileBytes &file : files)
        outputs.append(file.path);
    if (const std::optional<QString> clash = findOutputClash(read, outputs)) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(*clash));
        return 1;
    }
    QString error;
    QString failed;
    if (!saveAllBytes(files, &error, &failed)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(failed), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace mason
