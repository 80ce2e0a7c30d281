#include "tileset.h"

#include <QImageReader>

namespace tilemason {

std::optional<QImage> readTileBitmap(const QString &path, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<QImage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > MaxSheetSide || size.height() > MaxSheetSide
            || qint64(size.width()) * size.height() > MaxSheetPixels)
            return fail(QStringLiteral("the picture is too large for a tile bitmap"));
    }
    QImage image = reader.read();
    if (image.isNull())
        return fail(reader.errorString());
    if (image.width() > MaxSheetSide || image.height() > MaxSheetSide
        || qint64(image.width()) * image.height() > MaxSheetPixels)
        return fail(QStringLiteral("the picture is too large for a tile bitmap"));
    return image.convertToFormat(QImage::Format_RGB32);
}

bool loadTileBitmap(MapDefines &state, const QString &path, QString *error)
{
    std::optional<QImage> image = readTileBitmap(path, error);
    if (!image)
        return false;
    state.TileBitmap = std::move(*image);
    state.SheetWidth = static_cast<Integer>(state.TileBitmap.width());
    state.SheetHeight = static_cast<Integer>(state.TileBitmap.height());
    return true;
}

} // namespace tilemason
