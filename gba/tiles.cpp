#include "gba/tiles.h"

#include <algorithm>
#include <array>

namespace gba {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

std::optional<TiledPicture> cutTiles(const QImage &image, const Transparency &transparency, bool wholeTilesOnly,
                                     QString *error)
{
    if (image.isNull()) {
        fail(error, QStringLiteral("the picture is empty"));
        return std::nullopt;
    }
    if (wholeTilesOnly && (image.width() % 8 != 0 || image.height() % 8 != 0)) {
        fail(error,
             QStringLiteral("the picture is %1x%2 pixels; both sides must be multiples of 8")
                 .arg(image.width())
                 .arg(image.height()));
        return std::nullopt;
    }
    // An indexed picture keeps its indices so that index 0 can be transparent;
    // a one-bit picture is widened to 8-bit indices first. Everything else is
    // read as unpremultiplied ARGB, whose colour channels survive any alpha.
    const bool indexed = image.colorCount() > 0
        && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
            || image.format() == QImage::Format_MonoLSB);
    const QImage pixels
        = indexed ? image.convertToFormat(QImage::Format_Indexed8) : image.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint16_t> table;
    if (indexed) {
        // Indices past the colour table (a malformed file) are transparent
        // rather than read outside it.
        table.assign(256, Transparent);
        const QList<QRgb> colours = pixels.colorTable();
        for (qsizetype i = 1; i < std::min<qsizetype>(colours.size(), 256); ++i) {
            const QRgb rgb = colours[i];
            const Colour colour = toColour(rgb);
            const bool clear = qAlpha(rgb) == 0 || (transparency.colour && *transparency.colour == colour);
            table[static_cast<std::size_t>(i)] = clear ? Transparent : colour;
        }
    }

    TiledPicture picture;
    picture.columns = pixels.width() / 8;
    picture.rows = pixels.height() / 8;
    picture.tiles.resize(static_cast<std::size_t>(picture.columns) * static_cast<std::size_t>(picture.rows));
    for (int y = 0; y < picture.rows * 8; ++y) {
        const uchar *line = pixels.constScanLine(y);
        const std::size_t tileRow = static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(picture.columns);
        const int inTile = (y % 8) * 8;
        for (int x = 0; x < picture.columns * 8; ++x) {
            std::uint16_t value;
            if (indexed) {
                value = table[line[x]];
            } else {
                const QRgb rgb = reinterpret_cast<const QRgb *>(line)[x];
                value = toColour(rgb);
                if (qAlpha(rgb) == 0 || (transparency.colour && *transparency.colour == value))
                    value = Transparent;
            }
            picture.tiles[tileRow + static_cast<std::size_t>(x / 8)][static_cast<std::size_t>(inTile + x % 8)] = value;
        }
    }
    return picture;
}

std::optional<TiledPicture> assembleFromSheet(const TiledPicture &sheet, const std::vector<int> &cells, int columns,
                                              int rows, QString *error)
{
    if (columns <= 0 || rows <= 0 || static_cast<qint64>(columns) * rows != static_cast<qint64>(cells.size())) {
        fail(error, QStringLiteral("the map's cells do not match its size"));
        return std::nullopt;
    }
    const qint64 sheetTiles = static_cast<qint64>(sheet.columns) * sheet.rows;
    TilePixels empty;
    empty.fill(Transparent);
    TiledPicture picture;
    picture.columns = columns;
    picture.rows = rows;
    picture.tiles.reserve(cells.size());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const int tile
                = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)];
            if (tile == -1) {
                picture.tiles.push_back(empty);
                continue;
            }
            if (tile < 0 || tile >= sheetTiles) {
                fail(error,
                     QStringLiteral("cell (%1, %2) holds tile %3, outside the %4 tiles of the sheet")
                         .arg(x)
                         .arg(y)
                         .arg(tile)
                         .arg(sheetTiles));
                return std::nullopt;
            }
            picture.tiles.push_back(sheet.tiles[static_cast<std::size_t>(tile)]);
        }
    }
    return picture;
}

TilePixels flippedPixels(const TilePixels &tile, std::uint8_t flips)
{
    TilePixels out;
    for (std::size_t y = 0; y < 8; ++y) {
        const std::size_t fromY = (flips & FlipV) ? 7 - y : y;
        for (std::size_t x = 0; x < 8; ++x) {
            const std::size_t fromX = (flips & FlipH) ? 7 - x : x;
            out[y * 8 + x] = tile[fromY * 8 + fromX];
        }
    }
    return out;
}

std::vector<Colour> tileColours(const TilePixels &tile)
{
    // A bit for every 15-bit colour marks those already taken; the few bits
    // set are cleared again before returning. Sorting the 64 pixels instead
    // costs several times more on a large picture.
    thread_local std::array<std::uint64_t, 0x8000 / 64> seen{};
    std::vector<Colour> colours;
    colours.reserve(16);
    for (const std::uint16_t pixel : tile) {
        if (pixel == Transparent)
            continue;
        std::uint64_t &word = seen[pixel >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (pixel & 63);
        if (!(word & bit)) {
            word |= bit;
            colours.push_back(pixel);
        }
    }
    for (const Colour colour : colours)
        seen[colour >> 6] = 0;
    std::sort(colours.begin(), colours.end());
    return colours;
}

} // namespace gba
