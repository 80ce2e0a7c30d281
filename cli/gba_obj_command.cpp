#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/gba_shared.h"

#include "gba/outputs.h"
#include "gba/sprites.h"
#include "sprite_editor/core/spritehardware.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <QRegularExpression>

#include <cstdio>

namespace mason {

namespace {

bool isSpriteProject(const QString &path)
{
    return path.endsWith(QLatin1String(".velk"), Qt::CaseInsensitive);
}

// What the command line asks for, checked.
struct SpriteRequest {
    QString input;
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
    QList<GbaOutputArray> arrays;
    QString account;
};

GbaOutputArray spriteArray(const SpriteRequest &request, const char *label, int elementBytes, QByteArray raw,
                           gba::Compression compression)
{
    const QString kind = QString::fromLatin1(label);
    return {kind,
            request.output.name + u'_' + kind,
            request.output.outBase + u'.' + kind + QStringLiteral(".bin"),
            elementBytes,
            std::move(raw),
            compression,
            {}};
}

// A project's defined sprites in entry order, as the console describes them.
std::optional<SpriteConversion> convertProject(const SpriteRequest &request, QString *error)
{
    spritemason::SpriteProject project;
    QString reason;
    if (!spritemason::loadProjectFile(project, request.input, &reason)) {
        const std::optional<QString> other = otherFileKind(request.input, QStringLiteral("sprite project"));
        *error = other ? *other : QStringLiteral("cannot load sprite project %1: %2").arg(request.input, reason);
        return std::nullopt;
    }
    std::vector<gba::ObjSprite> sprites;
    int colours256 = 0;
    for (int i = 0; i < spritemason::SpriteCount; ++i) {
        const spritemason::SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        // The editor numbers the shapes tall 1 and wide 2, the console wide 1
        // and tall 2: the size in pixels tells them apart.
        const auto dimensions = spritemason::spriteDimensions(entry.shape, entry.size);
        const std::optional<gba::ObjSize> size
            = dimensions ? gba::objSizeOf(dimensions->first, dimensions->second) : std::nullopt;
        if (!size) {
            *error = QStringLiteral("%1: sprite %2 has no size of the console").arg(request.input).arg(i);
            return std::nullopt;
        }
        sprites.push_back({i, *size, entry.is256 != 0, entry.paletteBank, entry.tileBase});
        colours256 += entry.is256 != 0 ? 1 : 0;
    }
    if (sprites.empty()) {
        *error = QStringLiteral("%1 defines no sprites").arg(request.input);
        return std::nullopt;
    }
    std::string why;
    const std::optional<gba::ObjSet> set = gba::layoutSprites(project.tileStore(), sprites, request.mapping, &why);
    if (!set) {
        *error = QStringLiteral("%1: %2").arg(request.input, QString::fromStdString(why));
        return std::nullopt;
    }
    const std::vector<std::uint16_t> palette(project.palette().begin(), project.palette().end());
    SpriteConversion conversion;
    conversion.arrays.append(spriteArray(
        request, "tiles", 4,
        QByteArray(reinterpret_cast<const char *>(set->tiles.data()), static_cast<qsizetype>(set->tiles.size())),
        request.compressTiles));
    conversion.arrays.append(
        spriteArray(request, "oam", 2, gba::encodeHalfwords(set->attributes), request.compressOam));
    conversion.arrays.append(spriteArray(request, "pal", 2, gba::encodePalette(palette), request.compressPal));
    conversion.account = QStringLiteral("%1 sprite%2, %3 of 256 colours, %4 mapping, %5 tile units")
                             .arg(sprites.size())
                             .arg(sprites.size() == 1 ? "" : "s")
                             .arg(colours256)
                             .arg(request.mapping == gba::ObjMapping::OneD ? "1d" : "2d")
                             .arg(set->units);
    return conversion;
}

// A picture cut into frames.
std::optional<SpriteConversion> convertPicture(const SpriteRequest &request, QString *error)
{
    QString reason;
    const std::optional<QImage> image = loadGbaPicture(request.input, &reason);
    if (!image) {
        const std::optional<QString> other = otherFileKind(request.input, QStringLiteral("picture"));
        *error = other ? *other : QStringLiteral("%1: %2").arg(request.input, reason);
        return std::nullopt;
    }
    const std::optional<gba::FrameSet> frames
        = gba::convertFrames(*image, request.palette.transparency, request.input, request.frames, error);
    if (!frames)
        return std::nullopt;
    SpriteConversion conversion;
    conversion.arrays.append(spriteArray(request, "tiles", 4, frames->tiles, request.compressTiles));
    conversion.arrays.append(spriteArray(request, "pal", 2, frames->palette, request.compressPal));
    if (request.frames.dedup)
        conversion.arrays.append(
            spriteArray(request, "frames", 2, gba::encodeHalfwords(frames->frameTable), request.compressFrames));
    const QString palettePart = request.frames.bpp == 4
        ? QStringLiteral("%1 palette bank%2").arg(frames->banksUsed).arg(frames->banksUsed == 1 ? "" : "s")
        : QStringLiteral("%1 colours").arg(frames->colours);
    conversion.account = QStringLiteral("%1 frame%2 of %3x%4, %5 stored, %6")
                             .arg(frames->frames)
                             .arg(frames->frames == 1 ? "" : "s")
                             .arg(request.frames.width)
                             .arg(request.frames.height)
                             .arg(frames->stored)
                             .arg(palettePart);
    return conversion;
}

} // namespace

int runGbaObj(const QStringList &args)
{
    CommandLine commandLine(
        "mason gba-obj INPUT [options] -o OUTBASE",
        "Converts a spritemason project (.velk) or a picture of animation frames (PNG, BMP, GIF) into\n"
        "Game Boy Advance sprite data: the tiles, the palette, and for a project each defined sprite's\n"
        "attributes (three halfwords and a zero fourth, in entry order); for a picture with\n"
        "--dedup-frames a frame table.");
    QCommandLineParser &parser = commandLine.parser;
    const GbaSharedOptions shared(
        "The outputs' path without extension: OUTBASE.c and OUTBASE.h (c), OUTBASE.s "
        "and OUTBASE.h (asm), or OUTBASE.tiles.bin, OUTBASE.oam.bin (projects), "
        "OUTBASE.pal.bin and OUTBASE.frames.bin (--dedup-frames) (bin).",
        "A picture's bits a pixel, 4 or 8 (default 4); a project keeps each sprite's.");
    const QCommandLineOption mapping("mapping",
                                     "1d (default: each sprite's tiles one after another) or 2d (the project's "
                                     "sprite memory as it is, 32 tiles a row).",
                                     "MAPPING");
    const QCommandLineOption frame("frame",
                                   "A picture's frame size, one of the console's sprite sizes (8x8 to 64x64); the "
                                   "picture is cut into frames in row order.",
                                   "WxH");
    const QCommandLineOption dedupFrames("dedup-frames",
                                         "Store identical frames once and write a frame table: for each frame its "
                                         "first tile (bits 0-9) and palette bank (bits 12-15).");
    const QCommandLineOption compressOam("compress-oam", "The compression of the attributes (overrides --compress).",
                                         "METHOD");
    const QCommandLineOption compressFrames("compress-frames",
                                            "The compression of the frame table (overrides --compress).", "METHOD");
    parser.addOptions({shared.output, shared.format, shared.name, mapping, frame, dedupFrames, shared.bpp, shared.banks,
                       shared.firstBank, shared.palette, shared.transparent, shared.compress, shared.compressTiles,
                       compressOam, shared.compressPal, compressFrames, shared.depfile, shared.quiet});
    parser.addPositionalArgument("INPUT", "A sprite project (.velk) or a picture (PNG, BMP, GIF).");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;

    SpriteRequest request;
    request.input = parser.positionalArguments().constFirst();
    if (const std::optional<int> status = parseOutputOptions(commandLine, shared, "gba-obj", &request.output))
        return *status;
    request.output.origin = "sprite data written by mason gba-obj";
    const bool project = isSpriteProject(request.input);
    if (parser.isSet(mapping)) {
        const QString value = parser.value(mapping);
        if (value != "1d" && value != "2d")
            return commandLine.usageError("--mapping takes 1d or 2d");
        request.mapping = value == "2d" ? gba::ObjMapping::TwoD : gba::ObjMapping::OneD;
        if (!project && request.mapping == gba::ObjMapping::TwoD)
            return commandLine.usageError("a picture's frames are in the 1d order; --mapping 2d takes a project");
    }
    if (project) {
        for (const QCommandLineOption *option : {&frame, &dedupFrames, &shared.bpp, &shared.banks, &shared.firstBank,
                                                 &shared.palette, &shared.transparent, &compressFrames}) {
            if (parser.isSet(*option))
                return commandLine.usageError(
                    QStringLiteral("--%1 applies to pictures, not to a project").arg(option->names().constLast()));
        }
    } else {
        if (!parser.isSet(frame))
            return commandLine.usageError("a picture needs --frame WxH");
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^([0-9]{1,4})x([0-9]{1,4})$")).match(parser.value(frame));
        if (!match.hasMatch())
            return commandLine.usageError("--frame takes a size as WxH, such as 32x16");
        request.frames.width = match.captured(1).toInt();
        request.frames.height = match.captured(2).toInt();
        if (parser.isSet(shared.bpp)) {
            const QString value = parser.value(shared.bpp);
            if (value != "4" && value != "8")
                return commandLine.usageError("--bpp takes 4 or 8");
            request.frames.bpp = value.toInt();
        }
        if (const std::optional<int> status = parsePaletteOptions(commandLine, shared, &request.palette))
            return *status;
        request.frames.firstBank = request.palette.firstBank;
        request.frames.banks = request.palette.banks;
        request.frames.dedup = parser.isSet(dedupFrames);
        if (parser.isSet(compressOam))
            return commandLine.usageError("--compress-oam applies to projects; a picture has no attributes");
        if (parser.isSet(compressFrames) && !request.frames.dedup)
            return commandLine.usageError("--compress-frames needs --dedup-frames, which writes the frame table");
    }
    if (const std::optional<int> status = parseCompressionOptions(commandLine, shared.compress,
                                                                  {{&shared.compressTiles, &request.compressTiles},
                                                                   {&compressOam, &request.compressOam},
                                                                   {&shared.compressPal, &request.compressPal},
                                                                   {&compressFrames, &request.compressFrames}}))
        return *status;

    QStringList read{request.input};
    QString error;
    const QString &paletteFile = request.palette.paletteFile;
    if (!paletteFile.isEmpty()) {
        request.frames.palette = loadFixedPalette(paletteFile, &error);
        if (!request.frames.palette) {
            std::fprintf(stderr, "mason: cannot read palette %s: %s\n", qPrintable(paletteFile), qPrintable(error));
            return 1;
        }
        read.append(paletteFile);
    }
    std::optional<SpriteConversion> conversion
        = project ? convertProject(request, &error) : convertPicture(request, &error);
    if (!conversion || !compressArrays(conversion->arrays, &error)) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(error));
        return 1;
    }
    qsizetype bytes = 0;
    if (const int status
        = writeGbaOutputs(gbaOutputFiles(request.output, conversion->arrays), request.output, read, &bytes))
        return status;
    if (!request.output.quiet)
        std::printf("%s, %lld bytes written (%s)\n", qPrintable(conversion->account), static_cast<long long>(bytes),
                    qPrintable(arraySummary(conversion->arrays)));
    return 0;
}

} // namespace mason
