#include "gba/tilesheets.h"

#include <cstring>
#include <limits>

namespace gba {

namespace {

bool failSheet(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

std::optional<TileSheet> cutTileSheet(const QImage &image, const SheetGeometry &geometry,
                                      const Transparency &transparency, std::optional<std::uint32_t> key,
                                      QString *error)
{
    const SheetGeometry &g = geometry;
    if (g.tileWidth <= 0 || g.tileHeight <= 0 || g.tileWidth % 8 != 0 || g.tileHeight % 8 != 0) {
        failSheet(error,
                  QStringLiteral("the tiles are %1 x %2 pixels; both sides must be multiples of 8")
                      .arg(g.tileWidth)
                      .arg(g.tileHeight));
        return std::nullopt;
    }
    if (g.margin < 0 || g.spacing < 0 || image.isNull()) {
        failSheet(error, QStringLiteral("the sheet is empty"));
        return std::nullopt;
    }
    // As many tiles a row as fit whole: the last one's right edge inside
    // the picture.
    const qint64 strideX = qint64(g.tileWidth) + g.spacing;
    const qint64 strideY = qint64(g.tileHeight) + g.spacing;
    const qint64 across = (qint64(image.width()) - g.margin + g.spacing) / strideX;
    const qint64 down = (qint64(image.height()) - g.margin + g.spacing) / strideY;
    if (across <= 0 || down <= 0) {
        failSheet(error,
                  QStringLiteral("the %1 x %2 picture holds no whole tile of %3 x %4")
                      .arg(image.width())
                      .arg(image.height())
                      .arg(g.tileWidth)
                      .arg(g.tileHeight));
        return std::nullopt;
    }
    // The cut works on the two forms cutTiles reads, an indexed picture
    // keeping its indices.
    const bool indexed = image.colorCount() > 0
        && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
            || image.format() == QImage::Format_MonoLSB);
    QImage source
        = indexed ? image.convertToFormat(QImage::Format_Indexed8) : image.convertToFormat(QImage::Format_ARGB32);
    if (key) {
        if (indexed) {
            QList<QRgb> table = source.colorTable();
            for (QRgb &rgb : table) {
                if ((rgb & 0xFFFFFFu) == *key)
                    rgb = qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), 0);
            }
            source.setColorTable(table);
        } else {
            for (int y = 0; y < source.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(source.scanLine(y));
                for (int x = 0; x < source.width(); ++x) {
                    if ((line[x] & 0xFFFFFFu) == *key)
                        line[x] = line[x] & 0xFFFFFFu;
                }
            }
        }
    }
    QImage packed = source;
    if (g.margin != 0 || g.spacing != 0) {
        // Both sides are at most the picture's, so the packed picture is no
        // larger than the one read.
        packed = QImage(static_cast<int>(across * g.tileWidth), static_cast<int>(down * g.tileHeight), source.format());
        if (indexed)
            packed.setColorTable(source.colorTable());
        const int bytesPerPixel = indexed ? 1 : 4;
        for (qint64 row = 0; row < down; ++row) {
            for (qint64 column = 0; column < across; ++column) {
                const qint64 fromX = g.margin + column * strideX;
                const qint64 fromY = g.margin + row * strideY;
                for (int y = 0; y < g.tileHeight; ++y) {
                    const uchar *from = source.constScanLine(static_cast<int>(fromY + y)) + fromX * bytesPerPixel;
                    uchar *to = packed.scanLine(static_cast<int>(row * g.tileHeight + y))
                        + column * g.tileWidth * bytesPerPixel;
                    std::memcpy(to, from, static_cast<std::size_t>(g.tileWidth) * bytesPerPixel);
                }
            }
        }
    } else {
        packed = source.copy(0, 0, static_cast<int>(across * g.tileWidth), static_cast<int>(down * g.tileHeight));
    }
    if (across * down > std::numeric_limits<int>::max()) {
        failSheet(error, QStringLiteral("the sheet holds too many tiles"));
        return std::nullopt;
    }
    std::optional<TiledPicture> parts = cutTiles(packed, transparency, true, error);
    if (!parts)
        return std::nullopt;
    TileSheet sheet;
    sheet.parts = std::move(*parts);
    sheet.tilesAcross = static_cast<int>(across);
    sheet.tileCount = static_cast<int>(across * down);
    sheet.partsAcross = g.tileWidth / 8;
    sheet.partsDown = g.tileHeight / 8;
    return sheet;
}

std::optional<TiledPicture> assembleFromTileSheets(const std::vector<TileSheet> &sheets,
                                                   const std::vector<SheetCell> &cells, int columns, int rows,
                                                   int partsAcross, int partsDown, QString *error)
{
    const qint64 across = qint64(columns) * partsAcross;
    const qint64 down = qint64(rows) * partsDown;
    if (columns <= 0 || rows <= 0 || partsAcross <= 0 || partsDown <= 0
        || qint64(columns) * rows != static_cast<qint64>(cells.size()) || across > std::numeric_limits<int>::max()
        || down > std::numeric_limits<int>::max() || across * down > std::numeric_limits<int>::max()) {
        failSheet(error, QStringLiteral("the map's cells do not match its size"));
        return std::nullopt;
    }
    for (const TileSheet &sheet : sheets) {
        if (sheet.partsAcross != partsAcross || sheet.partsDown != partsDown) {
            failSheet(error,
                      QStringLiteral("a sheet's tiles are %1 x %2 pixels, the map's %3 x %4")
                          .arg(sheet.partsAcross * 8)
                          .arg(sheet.partsDown * 8)
                          .arg(partsAcross * 8)
                          .arg(partsDown * 8));
            return std::nullopt;
        }
    }
    TilePixels empty;
    empty.fill(Transparent);
    TiledPicture picture;
    picture.columns = static_cast<int>(across);
    picture.rows = static_cast<int>(down);
    picture.tiles.assign(static_cast<std::size_t>(across * down), empty);
    picture.flips.assign(picture.tiles.size(), 0);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const SheetCell &cell
                = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)];
            if (cell.sheet < 0)
                continue;
            if (static_cast<std::size_t>(cell.sheet) >= sheets.size() || cell.tile < 0
                || cell.tile >= sheets[static_cast<std::size_t>(cell.sheet)].tileCount) {
                failSheet(
                    error,
                    QStringLiteral("cell (%1, %2) holds tile %3, outside its sheet").arg(x).arg(y).arg(cell.tile));
                return std::nullopt;
            }
            const TileSheet &sheet = sheets[static_cast<std::size_t>(cell.sheet)];
            const qint64 firstColumn = qint64(cell.tile % sheet.tilesAcross) * partsAcross;
            const qint64 firstRow = qint64(cell.tile / sheet.tilesAcross) * partsDown;
            for (int j = 0; j < partsDown; ++j) {
                for (int i = 0; i < partsAcross; ++i) {
                    const qint64 from = (firstRow + j) * sheet.parts.columns + firstColumn + i;
                    const int toX = x * partsAcross + ((cell.flips & FlipH) ? partsAcross - 1 - i : i);
                    const int toY = y * partsDown + ((cell.flips & FlipV) ? partsDown - 1 - j : j);
                    const std::size_t to = static_cast<std::size_t>(toY) * static_cast<std::size_t>(across)
                        + static_cast<std::size_t>(toX);
                    picture.tiles[to] = sheet.parts.tiles[static_cast<std::size_t>(from)];
                    picture.flips[to] = cell.flips;
                }
            }
        }
    }
    return picture;
}

} // namespace gba
