#include "sprite_editor/core/spriteimport.h"

#include "sprite_editor/core/importjob.h"
#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteproject.h"

#include "common/picturereader.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace spritemason {

namespace {

// A decoded picture's file may hold at most this much; a BMP of the largest
// accepted picture (24 bits a pixel) fits well within it.
constexpr qint64 MaxPictureFileBytes = qint64(256) << 20;
// Qt's own cap on what one decode may allocate, in MiB: the largest
// accepted picture at 32 bits a pixel, with room for a converted copy.
constexpr int DecodeAllocationLimitMiB = 320;

// A source rectangle of the picture drawn with nearest-pixel stretching into
// a destination rectangle of the surface.
void drawStretched(const QImage &source, const QRect &from, QImage &surface, const QRect &to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    std::vector<int> columns(static_cast<std::size_t>(to.width()));
    for (int x = 0; x < to.width(); ++x)
        columns[static_cast<std::size_t>(x)] = from.x() + static_cast<int>(qint64(x) * from.width() / to.width());
    for (int y = 0; y < to.height(); ++y) {
        const int sourceRow = from.y() + static_cast<int>(qint64(y) * from.height() / to.height());
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(sourceRow));
        auto *out = reinterpret_cast<QRgb *>(surface.scanLine(to.y() + y)) + to.x();
        // Premultiplied pixels over black: the colour channels as they stand.
        for (int x = 0; x < to.width(); ++x)
            out[x] = in[columns[static_cast<std::size_t>(x)]] | 0xFF000000u;
    }
}

int colour15(QRgb pixel)
{
    return (qRed(pixel) >> 3) | ((qGreen(pixel) >> 3) << 5) | ((qBlue(pixel) >> 3) << 10);
}

bool isPureBlack(QRgb pixel)
{
    return (pixel & 0x00FFFFFFu) == 0;
}

PictureRead fault(PictureFault kind, const QString &reason)
{
    PictureRead read;
    read.fault = kind;
    read.reason = reason;
    return read;
}

} // namespace

std::optional<ImportRequest> makeImportRequest(int first, int last, bool depth256)
{
    if (first < 0 || first >= BlockCount || last < 0 || last >= BlockCount)
        return std::nullopt;
    const ImportRequest request{first, last, depth256};
    if (request.rows() < 1 || request.columns() < 1)
        return std::nullopt;
    if (depth256 && (request.firstColumn() % 2 != 0 || (last % 32) % 2 != 1))
        return std::nullopt;
    return request;
}

int paletteReach(bool depth256)
{
    return depth256 ? 256 : 16;
}

SpinRange startIndexRange(bool depth256)
{
    return {1, paletteReach(depth256) - 1};
}

SpinRange colourCountRange(bool depth256, int start)
{
    return {1, paletteReach(depth256) - startIndexRange(depth256).clamp(start)};
}

SpinRange offsetRange(int pictureSide, int areaSide)
{
    return {0, std::max(0, pictureSide - areaSide)};
}

PaletteUse clampPaletteUse(bool depth256, int start, int colours)
{
    PaletteUse use;
    use.start = startIndexRange(depth256).clamp(start);
    use.count = colourCountRange(depth256, use.start).clamp(colours);
    return use;
}

QImage preparePicture(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage placePicture(const QImage &picture, QSize area, const ImportSettings &settings)
{
    QImage surface(area, QImage::Format_RGB32);
    surface.fill(QColor(0, 0, 0));
    if (picture.isNull() || area.isEmpty())
        return surface;
    const QImage source = preparePicture(picture);
    const int pictureWidth = source.width(), pictureHeight = source.height();
    const int width = area.width(), height = area.height();

    if (settings.mode == PlacementMode::Crop) {
        QRect from(0, 0, pictureWidth, pictureHeight);
        if (pictureWidth >= width) {
            from.setX(offsetRange(pictureWidth, width).clamp(settings.offsetX));
            from.setWidth(width);
        }
        if (pictureHeight >= height) {
            // Y counts upwards from the bottom edge.
            from.setY(pictureHeight - offsetRange(pictureHeight, height).clamp(settings.offsetY) - height);
            from.setHeight(height);
        }
        drawStretched(source, from, surface, surface.rect());
        return surface;
    }
    QRect to = surface.rect();
    if (settings.keepAspect) {
        qint64 w = qint64(pictureWidth) * height / pictureHeight;
        qint64 h = height;
        if (w > width) {
            w = width;
            h = qint64(pictureHeight) * width / pictureWidth;
        }
        to = QRect(0, 0, static_cast<int>(w), static_cast<int>(h));
    }
    drawStretched(source, source.rect(), surface, to);
    return surface;
}

ColourHistogram histogramOf(const QImage &placed)
{
    ColourHistogram histogram{};
    const QImage surface
        = placed.format() == QImage::Format_RGB32 ? placed : placed.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(surface.constScanLine(y));
        for (int x = 0; x < surface.width(); ++x) {
            if (!isPureBlack(row[x]))
                ++histogram[static_cast<std::size_t>(colour15(row[x]))];
        }
    }
    return histogram;
}

ImportRendering renderImport(const QImage &picture, QSize area, const ImportSettings &settings, int colours)
{
    ImportRendering rendering;
    rendering.area = area;
    rendering.picture = picture.size();
    rendering.preview = placePicture(picture, area, settings);
    rendering.reduction = reduceColours(histogramOf(rendering.preview), colours);

    const ColourReduction &reduction = rendering.reduction;
    rendering.pixels.assign(
        static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(std::max(area.height(), 0)), TransparentSlot);
    std::size_t at = 0;
    for (int y = 0; y < rendering.preview.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(rendering.preview.scanLine(y));
        for (int x = 0; x < rendering.preview.width(); ++x, ++at) {
            if (isPureBlack(row[x]))
                continue;
            // A visible pixel means at least one slot was filled, and every
            // map entry names a filled slot.
            const std::uint8_t slot = reduction.map[static_cast<std::size_t>(colour15(row[x]))];
            rendering.pixels[at] = slot;
            row[x] = displayColour(reduction.colours[slot]);
        }
    }
    return rendering;
}

std::optional<ImportWritten> writeImport(SpriteProject &project, const ImportRequest &request,
                                         const ImportRendering &rendering, PaletteUse use)
{
    const bool depth256 = request.depth256;
    if (depth256 != project.creationDepth256() || rendering.area != request.size()
        || rendering.pixels.size() != static_cast<std::size_t>(request.width() * request.height()))
        return std::nullopt;
    use = clampPaletteUse(depth256, use.start, use.count);
    const std::vector<std::uint16_t> &colours = rendering.reduction.colours;
    if (static_cast<int>(colours.size()) > use.count)
        return std::nullopt;

    ImportWritten written;
    written.use = use;
    written.bankBase = project.selectedColour() & 0xF0;

    if (!depth256) {
        for (int row = request.firstRow(); row < request.firstRow() + request.rows(); ++row) {
            for (int column = request.firstColumn(); column < request.firstColumn() + request.columns(); ++column) {
                const int owner = project.ownerOfBlock(row * GridSide + column);
                if (owner < 0
                    || std::find(written.rebanked.begin(), written.rebanked.end(), owner) != written.rebanked.end())
                    continue;
                project.setPaletteBank(owner, written.bankBase / 16);
                written.rebanked.push_back(owner);
            }
        }
    }

    const int left = request.firstColumn() * (depth256 ? 4 : 8);
    const int top = request.firstRow() * 8;
    std::size_t at = 0;
    for (int i = 0; i < request.height(); ++i) {
        for (int j = 0; j < request.width(); ++j, ++at) {
            const std::uint8_t slot = rendering.pixels[at];
            project.SetAreaPixel(left + j, top + i, slot == TransparentSlot ? 0 : slot + use.start);
        }
    }

    for (std::size_t k = 0; k < colours.size(); ++k) {
        int index = use.start + static_cast<int>(k);
        if (!depth256)
            index |= written.bankBase;
        project.setPaletteEntry(index, colours[k]);
        written.entries.push_back(index);
    }
    project.SelectColour(project.selectedColour());
    return written;
}

std::optional<ImportOutcome> importPicture(SpriteProject &project, const ImportRequest &request, const QImage &picture,
                                           const ImportSettings &settings)
{
    if (request.depth256 != project.creationDepth256() || picture.isNull())
        return std::nullopt;
    const PaletteUse use = clampPaletteUse(request.depth256, settings.startIndex, settings.colours);
    ImportOutcome outcome;
    outcome.rendering = renderImport(picture, request.size(), settings, use.count);
    auto written = writeImport(project, request, outcome.rendering, use);
    if (!written)
        return std::nullopt;
    outcome.written = std::move(*written);
    return outcome;
}

QString importSummary(const ImportOutcome &outcome)
{
    const ImportRendering &r = outcome.rendering;
    const std::vector<int> &entries = outcome.written.entries;
    QString written = QStringLiteral("none");
    if (entries.size() == 1)
        written = QString::number(entries.front());
    else if (!entries.empty())
        written = QStringLiteral("%1-%2").arg(entries.front()).arg(entries.back());
    return QStringLiteral("area %1x%2, picture %3x%4, %5 colours, palette entries %6")
        .arg(r.area.width())
        .arg(r.area.height())
        .arg(r.picture.width())
        .arg(r.picture.height())
        .arg(r.reduction.distinct)
        .arg(written);
}

PictureRead loadImportPicture(const QString &path)
{
    mason::PictureLimits limits;
    limits.maxSide = MaxPictureSide;
    limits.maxPixels = MaxPicturePixels;
    limits.maxFileBytes = MaxPictureFileBytes;
    limits.allocationLimitMiB = DecodeAllocationLimitMiB;
    const mason::Picture decoded = mason::loadPicture(path, limits);
    if (decoded.fault != mason::PictureFault::None)
        return fault(decoded.fault == mason::PictureFault::File ? PictureFault::File : PictureFault::Format,
                     decoded.error);
    PictureRead read;
    read.picture = preparePicture(decoded.image);
    return read;
}

Message pictureFaultMessage(PictureFault kind, const QString &path)
{
    Message message = fileErrorMessage(QStringLiteral("Unable to Import from\r\nfile path:") + path);
    if (kind == PictureFault::Format)
        message.title = QStringLiteral("File Format Error");
    return message;
}

FileRequest pictureFileRequest()
{
    FileRequest request;
    request.defaultExtension = QStringLiteral("bmp");
    request.filters = {
        {QStringLiteral("Windows Bitmap (*.bmp)"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("JPeg (*.jpeg,*.jpg)"), {QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")}},
        {QStringLiteral("GIF (*.gif)"), {QStringLiteral("*.gif")}},
        {QStringLiteral("PNG (*.png)"), {QStringLiteral("*.png")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    return request;
}

std::optional<ImportOutcome> importCommand(SpriteProject &project, Dialogs &dialogs, const AreaRectangle &rectangle,
                                           bool depth256)
{
    // The rectangle was judged when it was drawn; a depth switched since then
    // could leave it over a sprite of the other depth, or over half a block
    // pair, so it is judged again before anything is asked.
    // Blocks of sprites of the same depth were accepted by the area's
    // question; the job overwrites them.
    if (depth256 != project.creationDepth256()
        || checkImportRectangle(project, rectangle, depth256, true) != ImportRefusal::None)
        return std::nullopt;
    const AreaSize area = importAreaSize(rectangle, depth256);

    FileRequest files = pictureFileRequest();
    files.startDirectory = QDir::homePath();
    const auto path = dialogs.openFile(files);
    if (!path)
        return std::nullopt;
    const PictureRead read = loadImportPicture(*path);
    if (read.fault != PictureFault::None) {
        dialogs.message(pictureFaultMessage(read.fault, *path));
        return std::nullopt;
    }
    const auto settings = dialogs.importSettings({read.picture, QSize(area.width, area.height), depth256});
    if (!settings)
        return std::nullopt;
    ImportJob job;
    job.rectangle = rectangle;
    job.depth256 = depth256;
    job.settings = *settings;
    job.picture = read.picture;
    job.overwrite = true;
    return runImportJob(project, job).outcome;
}

QString importAreaSizeLabel(QSize area)
{
    return QStringLiteral("Import Area Size: %1x%2").arg(area.width()).arg(area.height());
}

QString imageSizeText(std::optional<QSize> picture)
{
    if (!picture)
        return QStringLiteral("Image Size: unknown");
    return QStringLiteral("Image Size: %1x%2").arg(picture->width()).arg(picture->height());
}

QString imageColoursText(std::optional<int> distinct)
{
    if (!distinct)
        return QStringLiteral("Image colours: unknown");
    return QStringLiteral("Image colours: %1").arg(*distinct);
}

} // namespace spritemason
