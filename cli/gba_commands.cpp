#include "commandline.h"
#include "commands.h"

#include "gba/convert.h"
#include "gba/outputs.h"
#include "gba/palette.h"
#include "map_editor/core/mapfile.h"
#include "picturereader.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>

namespace mason {

namespace {

// Pictures larger than these are refused before their pixels are decoded.
constexpr int DecodeAllocationLimitMiB = 320;

// The one place this command decodes a picture (PNG, BMP or GIF), through the
// house's reader with its caps; an indexed picture stays indexed so that its
// index 0 can be transparent.
std::optional<QImage> loadBackgroundPicture(const QString &path, QString *error)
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

bool isMapFile(const QString &path)
{
    return path.endsWith(QLatin1String(".map"), Qt::CaseInsensitive);
}

// What the command line asks for, checked.
struct BackgroundRequest {
    QStringList inputs;
    QString outBase;
    QString sheet;
    QString paletteFile;
    QString format = QStringLiteral("c");
    QString name;
    QString depfile;
    bool quiet = false;
    gba::Transparency transparency;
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
        read->append(path);
        QString reason;
        if (!isMapFile(path)) {
            const std::optional<QImage> image = loadBackgroundPicture(path, &reason);
            std::optional<gba::TiledPicture> tiles;
            if (image)
                tiles = gba::cutTiles(*image, request.transparency, true, &reason);
            if (!tiles) {
                *error = QStringLiteral("%1: %2").arg(path, reason);
                return std::nullopt;
            }
            inputs.push_back({path, std::move(*tiles)});
            continue;
        }
        const std::optional<tilemason::MapFileData> data = tilemason::loadMapFileData(path, &reason);
        if (!data) {
            *error = QStringLiteral("cannot read map %1: %2").arg(path, reason);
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
            const std::optional<QImage> image = loadBackgroundPicture(sheetPath, &reason);
            std::optional<gba::TiledPicture> tiles;
            if (image)
                tiles = gba::cutTiles(*image, request.transparency, false, &reason);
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
    const std::optional<QImage> image = loadBackgroundPicture(path, error);
    if (!image)
        return std::nullopt;
    return gba::paletteFromPicture(*image, error);
}

// One array of a conversion: its symbol in the sources, its file with
// --format bin, its element size uncompressed, its bytes as the console reads
// them and as written.
struct OutputArray {
    QString label;
    QString symbol;
    QString binPath;
    int elementBytes = 1;
    QByteArray raw;
    gba::ArrayBytes written;
};

// The arrays of a conversion, in a fixed order, each encoded as the request
// asks for its kind.
std::optional<QList<OutputArray>> outputArrays(const BackgroundRequest &request, const gba::Background &background,
                                               QString *error)
{
    const QString base = request.outBase;
    const QString name = request.name;
    const bool one = background.maps.size() == 1;
    QList<OutputArray> arrays;
    arrays.append({"tiles", name + "_tiles", base + ".tiles.bin", 4, background.tiles, {}});
    arrays.append({"pal", name + "_pal", base + ".pal.bin", 2, background.palette, {}});
    for (std::size_t i = 0; i < background.maps.size(); ++i)
        arrays.append({one ? QStringLiteral("map") : QStringLiteral("map%1").arg(i),
                       one ? name + "_map" : QStringLiteral("%1_map%2").arg(name).arg(i),
                       one ? base + ".map.bin" : QStringLiteral("%1.%2.map.bin").arg(base).arg(i),
                       background.affine ? 1 : 2,
                       background.maps[i],
                       {}});
    for (OutputArray &array : arrays) {
        const gba::Compression compression = array.label == QLatin1String("tiles") ? request.compressTiles
            : array.label == QLatin1String("pal")                                  ? request.compressPal
                                                                                   : request.compressMap;
        QString reason;
        std::optional<gba::ArrayBytes> written = gba::compressArray(array.raw, compression, &reason);
        if (!written) {
            *error = QStringLiteral("cannot compress %1: %2").arg(array.symbol, reason);
            return std::nullopt;
        }
        array.written = std::move(*written);
    }
    return arrays;
}

// The files of a conversion, in a fixed order. A compressed array is a
// stream of whole words, so the sources hold it as 32-bit elements and its
// size constant counts the stream's bytes.
QList<FileBytes> outputFiles(const BackgroundRequest &request, const QList<OutputArray> &arrays)
{
    QList<FileBytes> files;
    if (request.format == QLatin1String("bin")) {
        for (const OutputArray &array : arrays)
            files.append({array.binPath, array.written.bytes});
        return files;
    }
    QList<gba::DataArray> data;
    for (const OutputArray &array : arrays) {
        const bool compressed = array.written.compression != gba::Compression::None;
        data.append({array.symbol, compressed ? 4 : array.elementBytes, array.written.bytes});
    }
    const QString base = request.outBase;
    const QString header = base + ".h";
    if (request.format == QLatin1String("asm"))
        files.append({base + ".s", gba::formatAsmSource(data)});
    else
        files.append({base + ".c", gba::formatCSource(QFileInfo(header).fileName(), data)});
    files.append({header, gba::formatHeader(request.name.toUpper() + "_H", data)});
    return files;
}

// The summary's account of each array: its bytes as the console reads them
// and as written, and the compression it was written with.
QString arraySummary(const QList<OutputArray> &arrays)
{
    QStringList parts;
    for (const OutputArray &array : arrays)
        parts.append(QStringLiteral("%1 %2 -> %3 %4")
                         .arg(array.label)
                         .arg(array.raw.size())
                         .arg(array.written.bytes.size())
                         .arg(QString::fromLatin1(gba::formatCompression(array.written.compression))));
    return parts.join(QStringLiteral(", "));
}

// An unsigned decimal option inside [low, high], or nothing.
std::optional<int> numberIn(const QString &text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}

} // namespace

int runGbaBg(const QStringList &args)
{
    CommandLine commandLine(
        "mason gba-bg INPUT... [options] -o OUTBASE",
        "Converts pictures (PNG, BMP, GIF) and tilemason maps into Game Boy Advance background data:\n"
        "one tile set and one palette shared by all inputs, and a map of screen entries for each.");
    QCommandLineParser &parser = commandLine.parser;
    const QCommandLineOption output(QStringList{"o", "output"},
                                    "The outputs' path without extension: OUTBASE.c and OUTBASE.h (c), OUTBASE.s "
                                    "and OUTBASE.h (asm), or OUTBASE.tiles.bin, OUTBASE.pal.bin and "
                                    "OUTBASE.map.bin (bin; OUTBASE.N.map.bin for input N of several).",
                                    "OUTBASE");
    const QCommandLineOption format("format", "c, asm or bin (default c).", "FORMAT");
    const QCommandLineOption name("name", "The symbols' prefix (default: OUTBASE's file name as a C identifier).",
                                  "NAME");
    const QCommandLineOption bpp("bpp", "Bits a pixel, 4 or 8 (default 4; 8 with --affine).", "BPP");
    const QCommandLineOption banks("banks", "At 4bpp, the most palette banks to use, 1-16 (default 16 - B).", "N");
    const QCommandLineOption firstBank("first-bank", "The hardware palette bank of the first bank, 0-15 (default 0).",
                                       "B");
    const QCommandLineOption palette("palette",
                                     "A fixed palette instead of one built from the inputs: a .pal.bin of an earlier "
                                     "run, or a picture whose pixels in row order are the entries.",
                                     "FILE");
    const QCommandLineOption transparent(
        "transparent", "Pixels of this colour (compared in 15 bits) are transparent, besides alpha 0 and index 0.",
        "RRGGBB");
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
    const QCommandLineOption depfile("depfile", "Also write a Make rule naming every output and every file read.",
                                     "FILE");
    const QCommandLineOption compress("compress",
                                      "none, lz77, rle, huff4, huff8 or auto (default none): the console's BIOS "
                                      "compression of every array; auto takes each array's smallest form.",
                                      "METHOD");
    const QCommandLineOption compressTiles("compress-tiles", "The compression of the tiles (overrides --compress).",
                                           "METHOD");
    const QCommandLineOption compressMap("compress-map", "The compression of the maps (overrides --compress).",
                                         "METHOD");
    const QCommandLineOption compressPal("compress-pal", "The compression of the palette (overrides --compress).",
                                         "METHOD");
    const QCommandLineOption quiet("quiet", "Print no summary line.");
    parser.addOptions({output,      format,        name,        bpp,         banks,   firstBank, palette,
                       transparent, dedup,         blankFirst,  tileBase,    layout,  affine,    sheet,
                       compress,    compressTiles, compressMap, compressPal, depfile, quiet});
    parser.addPositionalArgument("INPUT", "Pictures and .map files; they share one tile set and one palette.",
                                 "INPUT...");
    if (const std::optional<int> status = commandLine.parse(args, 1, -1))
        return *status;

    BackgroundRequest request;
    request.inputs = parser.positionalArguments();
    request.outBase = parser.value(output);
    if (request.outBase.isEmpty())
        return commandLine.usageError("missing -o OUTBASE");
    if (request.outBase == "-")
        return commandLine.usageError("gba-bg writes files; '-' is not an output here");
    if (parser.isSet(format)) {
        request.format = parser.value(format);
        if (request.format != "c" && request.format != "asm" && request.format != "bin")
            return commandLine.usageError("--format takes c, asm or bin");
    }
    request.name = parser.isSet(name) ? parser.value(name) : gba::cIdentifier(QFileInfo(request.outBase).fileName());
    if (gba::cIdentifier(request.name) != request.name)
        return commandLine.usageError(QStringLiteral("--name %1 is not a C identifier").arg(request.name));
    request.paletteFile = parser.value(palette);
    request.sheet = parser.value(sheet);
    request.depfile = parser.value(depfile);
    request.quiet = parser.isSet(quiet);

    gba::BackgroundOptions &options = request.options;
    if (parser.isSet(affine)) {
        if (parser.isSet(layout))
            return commandLine.usageError("--affine and --layout exclude each other");
        if (parser.isSet(bpp) && parser.value(bpp) != "8")
            return commandLine.usageError("affine backgrounds are 8bpp");
        options.layout = gba::LayoutChoice::Affine;
        options.bpp = 8;
    } else if (parser.isSet(layout)) {
        const QString value = parser.value(layout);
        if (value != "screenblocks" && value != "flat")
            return commandLine.usageError("--layout takes screenblocks or flat");
        options.layout = value == "flat" ? gba::LayoutChoice::Flat : gba::LayoutChoice::Screenblocks;
    }
    if (parser.isSet(bpp) && !parser.isSet(affine)) {
        const QString value = parser.value(bpp);
        if (value != "4" && value != "8")
            return commandLine.usageError("--bpp takes 4 or 8");
        options.bpp = value.toInt();
    }
    if (parser.isSet(firstBank)) {
        const std::optional<int> value = numberIn(parser.value(firstBank), 0, 15);
        if (!value)
            return commandLine.usageError("--first-bank takes 0 to 15");
        options.firstBank = *value;
    }
    options.banks = gba::BankCount - options.firstBank;
    if (parser.isSet(banks)) {
        const std::optional<int> value = numberIn(parser.value(banks), 1, gba::BankCount - options.firstBank);
        if (!value)
            return commandLine.usageError(QStringLiteral("--banks takes 1 to %1 from bank %2")
                                              .arg(gba::BankCount - options.firstBank)
                                              .arg(options.firstBank));
        options.banks = *value;
    }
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
    if (parser.isSet(transparent)) {
        const QString value = parser.value(transparent);
        const bool hexDigits = value.size() == 6 && std::all_of(value.begin(), value.end(), [](QChar c) {
                                   return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
                               });
        bool ok = false;
        const uint rgb = value.toUInt(&ok, 16);
        if (!hexDigits || !ok)
            return commandLine.usageError("--transparent takes a colour as RRGGBB");
        request.transparency.colour = gba::toColour(rgb);
    }

    // The option of one kind wins over --compress.
    gba::Compression every = gba::Compression::None;
    for (const auto &[option, target] :
         {std::pair{&compress, &every}, std::pair{&compressTiles, &request.compressTiles},
          std::pair{&compressMap, &request.compressMap}, std::pair{&compressPal, &request.compressPal}}) {
        if (!parser.isSet(*option)) {
            *target = every;
            continue;
        }
        const std::optional<gba::Compression> value = gba::parseCompression(parser.value(*option).toStdString());
        if (!value)
            return commandLine.usageError(
                QStringLiteral("--%1 takes none, lz77, rle, huff4, huff8 or auto").arg(option->names().constFirst()));
        *target = *value;
    }

    QStringList read;
    QString error;
    if (!request.paletteFile.isEmpty()) {
        options.palette = loadFixedPalette(request.paletteFile, &error);
        if (!options.palette) {
            std::fprintf(stderr, "mason: cannot read palette %s: %s\n", qPrintable(request.paletteFile),
                         qPrintable(error));
            return 1;
        }
    }
    const std::optional<std::vector<gba::BackgroundInput>> inputs = readInputs(request, &read, &error);
    if (!inputs) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }
    if (!request.paletteFile.isEmpty())
        read.append(request.paletteFile);
    const std::optional<gba::Background> background = gba::convertBackground(*inputs, options, &error);
    if (!background) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }

    const std::optional<QList<OutputArray>> arrays = outputArrays(request, *background, &error);
    if (!arrays) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }
    QList<FileBytes> files = outputFiles(request, *arrays);
    qsizetype bytes = 0;
    QStringList targets;
    for (const FileBytes &file : files) {
        bytes += file.bytes.size();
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
    QString failed;
    if (!saveAllBytes(files, &error, &failed)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(failed), qPrintable(error));
        return 1;
    }
    if (!request.quiet) {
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
