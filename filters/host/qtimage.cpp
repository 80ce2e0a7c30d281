#include "qtimage.h"

#include "bitmapaccess.h"

#include <algorithm>
#include <cstring>

namespace filterhost {
namespace {

Bitmap MaskFromAlpha(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    BitmapPalette blackWhite(2);
    blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
    Bitmap mask(Size(width, height), 1, &blackWhite);
    auto access = WriteAccess(mask);
    if (!access) return Bitmap();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* out = access->GetScanline(y);
        for (int x = 0; x < width; ++x) out[x] = qAlpha(line[x]) < 128 ? 1 : 0;
    }
    return mask;
}

}  // namespace

Graphic GraphicFromImage(const QImage& source) {
    if (source.isNull()) return Graphic();
    const int width = source.width();
    const int height = source.height();
    const bool mono = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB;
    const bool indexed = mono || source.format() == QImage::Format_Indexed8;
    Bitmap bitmap;
    if (indexed) {
        const QList<QRgb> table = source.colorTable();
        BitmapPalette palette(static_cast<uint16_t>(std::min<qsizetype>(table.size(), 256)));
        for (uint16_t i = 0; i < palette.GetEntryCount(); ++i)
            palette.SetEntry(i, BitmapColor(qRed(table[i]), qGreen(table[i]), qBlue(table[i])));
        bitmap = Bitmap(Size(width, height), mono ? 1 : 8, &palette);
        auto access = WriteAccess(bitmap);
        if (!access) return Graphic();
        const QImage image = source.convertToFormat(QImage::Format_Indexed8, table);
        for (int y = 0; y < height; ++y) std::memcpy(access->GetScanline(y), image.constScanLine(y), width);
    } else {
        bitmap = Bitmap(Size(width, height), 24);
        auto access = WriteAccess(bitmap);
        if (!access) return Graphic();
        const QImage image = source.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) std::memcpy(access->GetScanline(y), image.constScanLine(y), size_t(width) * 3);
    }
    if (source.hasAlphaChannel()) {
        const Bitmap mask = MaskFromAlpha(source);
        if (mask.IsEmpty()) return Graphic();
        return Graphic(BitmapEx(bitmap, mask));
    }
    return Graphic(bitmap);
}

QImage ImageFromGraphic(const Graphic& graphic) {
    const BitmapEx bitmapEx = graphic.GetBitmapEx();
    const Bitmap bitmap = bitmapEx.GetBitmap();
    auto access = ReadAccess(bitmap);
    if (!access) return QImage();
    const int width = static_cast<int>(access->Width());
    const int height = static_cast<int>(access->Height());
    QImage image;
    if (access->GetBitCount() == 24) {
        image = QImage(width, height, QImage::Format_RGB888);
        if (image.isNull()) return image;
        for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), access->GetScanline(y), size_t(width) * 3);
    } else {
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull()) return image;
        // A full table, so that any index has a colour (black beyond the palette).
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            const BitmapColor& c = access->GetPaletteColor(static_cast<uint16_t>(i));
            table[i] = qRgb(c.GetRed(), c.GetGreen(), c.GetBlue());
        }
        int used = std::max<int>(access->GetPaletteEntryCount(), 1);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = access->GetScanline(y);
            std::memcpy(image.scanLine(y), in, width);
            for (int x = 0; x < width; ++x) used = std::max(used, in[x] + 1);
        }
        table.resize(std::min(used, 256));
        image.setColorTable(table);
    }
    if (bitmapEx.IsTransparent()) {
        const Bitmap mask = bitmapEx.GetMask();
        auto maskAccess = ReadAccess(mask);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; maskAccess && y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (maskAccess->GetPixel(y, x).GetIndex()) line[x] &= 0x00FFFFFFu;
        }
    }
    return image;
}

}  // namespace filterhost
