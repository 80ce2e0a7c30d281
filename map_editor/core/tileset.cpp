/*
 * Loads a tile bitmap through the shared picture reader within the sheet size limits and converts
 * it to RGB32. The overload that takes the state stores the picture in tileBitmap, together with
 * its width and height, and leaves the state untouched when loading fails.
 */
#include "map_editor/core/tileset.h"

#include "common/picturereader.h"

namespace tilemason {

std::optional<QImage> loadTileBitmap(const QString &path, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<QImage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // An empty path fails before any file is read.
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    mason::PictureLimits limits;
    limits.maxSide = MaxSheetSide;
    limits.maxPixels = MaxSheetPixels;
    // A sheet is a picture of any type Qt reads, its name's suffix included.
    limits.otherFormats = true;
    const mason::Picture picture = mason::loadPicture(path, limits);
    // Any fault from the reader passes the reader's own message on through error.
    if (picture.fault != mason::PictureFault::None)
        return fail(picture.error);
    const QImage &image = picture.image;
    return image.convertToFormat(QImage::Format_RGB32);
}

bool loadTileBitmap(MapDefines &state, const QString &path, QString *error)
{
    std::optional<QImage> image = loadTileBitmap(path, error);
    if (!image)
        return false;
    state.tileBitmap = std::move(*image);
    state.SheetWidth = static_cast<Integer>(state.tileBitmap.width());
    state.SheetHeight = static_cast<Integer>(state.tileBitmap.height());
    return true;
}

} // namespace tilemason
