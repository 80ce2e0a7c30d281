#include "testsupport/gbadecode.h"

namespace testsupport {

namespace {

int byteAt(const QByteArray &bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

std::optional<QImage> decodeGbaBackground(const QByteArray &tiles, const QByteArray &palette, const QByteArray &map,
                                          const GbaScreen &screen, QString *error)
{
    auto fail = [error](const QString &reason) -> std::optional<QImage> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const qsizetype cells = static_cast<qsizetype>(screen.columns) * screen.rows;
    if (map.size() != cells * (screen.affine ? 1 : 2))
        return fail(QStringLiteral("the map has %1 bytes for %2 cells").arg(map.size()).arg(cells));
    const int tileBytes = screen.bpp == 4 ? 32 : 64;
    if (tiles.size() % tileBytes != 0)
        return fail(QStringLiteral("the tile data is not whole tiles"));
    const qsizetype tileCount = tiles.size() / tileBytes;
    QImage image(screen.columns * 8, screen.rows * 8, QImage::Format_ARGB32);
    for (int ty = 0; ty < screen.rows; ++ty) {
        for (int tx = 0; tx < screen.columns; ++tx) {
            int tile = 0;
            bool hflip = false;
            bool vflip = false;
            int bank = 0;
            if (screen.affine) {
                tile = byteAt(map, static_cast<qsizetype>(ty) * screen.columns + tx);
            } else {
                qsizetype at = static_cast<qsizetype>(ty) * screen.columns + tx;
                if (screen.screenblocks)
                    at = static_cast<qsizetype>((ty / 32) * (screen.columns / 32) + tx / 32) * 1024 + (ty % 32) * 32
                        + tx % 32;
                const int entry = byteAt(map, at * 2) | (byteAt(map, at * 2 + 1) << 8);
                tile = entry & 0x3FF;
                hflip = (entry >> 10) & 1;
                vflip = (entry >> 11) & 1;
                bank = screen.bpp == 4 ? entry >> 12 : 0;
            }
            tile -= screen.tileBase;
            if (tile < 0 || tile >= tileCount)
                return fail(
                    QStringLiteral("cell (%1, %2) names tile %3 of %4").arg(tx).arg(ty).arg(tile).arg(tileCount));
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const int sx = hflip ? 7 - x : x;
                    const int sy = vflip ? 7 - y : y;
                    const qsizetype base = static_cast<qsizetype>(tile) * tileBytes;
                    int index;
                    if (screen.bpp == 4) {
                        const int pair = byteAt(tiles, base + sy * 4 + sx / 2);
                        index = sx % 2 == 0 ? pair & 0x0F : pair >> 4;
                    } else {
                        index = byteAt(tiles, base + sy * 8 + sx);
                    }
                    QRgb rgb = qRgba(0, 0, 0, 0);
                    if (index != 0) {
                        const qsizetype entryAt = (static_cast<qsizetype>(bank) * 16 + index - screen.paletteBase) * 2;
                        if (entryAt < 0 || entryAt + 1 >= palette.size())
                            return fail(QStringLiteral("cell (%1, %2) uses palette entry %3 of %4")
                                            .arg(tx)
                                            .arg(ty)
                                            .arg(entryAt / 2)
                                            .arg(palette.size() / 2));
                        const int colour = byteAt(palette, entryAt) | (byteAt(palette, entryAt + 1) << 8);
                        rgb = qRgb((colour & 31) << 3, ((colour >> 5) & 31) << 3, ((colour >> 10) & 31) << 3);
                    }
                    image.setPixel(tx * 8 + x, ty * 8 + y, rgb);
                }
            }
        }
    }
    return image;
}

QImage reducedTo15Bits(const QImage &picture)
{
    const bool indexed = picture.format() == QImage::Format_Indexed8;
    QImage out(picture.size(), QImage::Format_ARGB32);
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = argb.pixel(x, y);
            const bool clear = qAlpha(rgb) == 0 || (indexed && picture.pixelIndex(x, y) == 0);
            out.setPixel(x, y,
                         clear ? qRgba(0, 0, 0, 0) : qRgb(qRed(rgb) & 0xF8, qGreen(rgb) & 0xF8, qBlue(rgb) & 0xF8));
        }
    }
    return out;
}

} // namespace testsupport
