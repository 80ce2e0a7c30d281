/*
 * Reads a picture into an RGB32 tile sheet within the size limits, and installs it in the editor
 * state. The state overload calls the path-only one and writes nothing until that call has
 * succeeded.
 */
#include "map_editor/core/tilesheet.h"

#include "common/qtpicture.h"

namespace tilemason {

std::optional<QImage> loadTileSheet(const QString &path, mason::Error *error)
{
    if (path.isEmpty()) {
        mason::fail(error, "no file name");
        return std::nullopt;
    }
    mason::PictureLimits limits;
    limits.maxSide = MaxSheetSide;
    limits.maxPixels = MaxSheetPixels;
    // A sheet is a picture of any type Qt reads, its name's suffix included.
    const mason::QtPicture picture = mason::loadQtPicture(path, limits, true);
    if (picture.fault != mason::PictureFault::None) {
        mason::fail(error, picture.error.toStdString());
        return std::nullopt;
    }
    // Converting here gives every successful load one pixel format, whatever format the decoder
    // produced.
    return picture.image.convertToFormat(QImage::Format_RGB32);
}

bool loadTileSheet(MapDefines &state, const QString &path, mason::Error *error)
{
    std::optional<QImage> image = loadTileSheet(path, error);
    if (!image)
        return false;
    state.tileSheet = std::move(*image);
    // Each side is at most MaxSheetSide (32767) because of the limits passed to the loader, so the
    // casts receive bounded widths and heights.
    state.SheetWidth = static_cast<Integer>(state.tileSheet.width());
    state.SheetHeight = static_cast<Integer>(state.tileSheet.height());
    return true;
}

} // namespace tilemason
