/*
 * Converts between Qt images and host graphics in both directions, and repairs one quirk of Qt's
 * BMP reader. GraphicFromImage checks the byte cap before allocating anything, then fills a 1-, 8-
 * or 24-bit bitmap and builds a 1-bit mask from alpha. Rows that need a format conversion pass
 * through ForBands, so only one band exists in the other format at a time. ImageFromGraphic copies
 * the bitmap into a new image, while UseImageOf wraps the bitmap's own rows when there is no mask,
 * and that image exists only during the call. RestoreBmpPaletteOrder reads the BMP header bytes to
 * undo a swapped 1-bit palette.
 */
#include "filters/host/qtimage.h"

#include "filters/host/bitmapaccess.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace filterhost {
namespace {

// Rows of the picture are converted in bands of about 4 MiB, so that a
// picture whose format differs from the bitmap's is not copied whole.
template <typename Use> void ForBands(const QImage &image, QImage::Format format, Use use)
{
    const int width = image.width();
    const int height = image.height();
    // The band height is 4 MiB divided by the row size at 4 bytes per pixel, the size of ARGB32,
    // and is never below 1; the +1 keeps the divisor above zero for width 0. For example, width
    // 1000 gives 4194304 / 4001 = 1048 rows per band.
    const int band = std::max(1, static_cast<int>((qsizetype{4} << 20) / (qsizetype{width} * 4 + 1)));
    for (int first = 0; first < height; first += band) {
        const int count = std::min(band, height - first);
        // Only this band's rows are copied and converted, so at most one converted band is alive
        // at a time.
        const QImage part = image.copy(0, first, width, count).convertToFormat(format);
        for (int i = 0; i < count; ++i)
            use(first + i, part.constScanLine(i));
    }
}

// Index 1, which is white, marks a transparent pixel. An empty bitmap is returned when write
// access fails, and the caller takes that as failure.
Bitmap MaskFromAlpha(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    BitmapPalette blackWhite(2);
    blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
    Bitmap mask(Size(width, height), 1, &blackWhite);
    auto access = WriteAccess(mask);
    if (!access)
        return Bitmap();
    ForBands(image, QImage::Format_ARGB32, [&](int y, const uchar *line) {
        const auto *pixels = reinterpret_cast<const QRgb *>(line);
        uint8_t *out = access->GetScanline(y);
        // Alpha 127 is masked and alpha 128 is opaque.
        for (int x = 0; x < width; ++x)
            out[x] = qAlpha(pixels[x]) < 128 ? 1 : 0;
    });
    return mask;
}

} // namespace

Graphic GraphicFromImage(const QImage &source)
{
    if (source.isNull())
        return Graphic();
    const int width = source.width();
    const int height = source.height();
    const bool mono = source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB;
    // The cap check counts every indexed picture, mono included, at 8 bits per pixel.
    const bool indexed = mono || source.format() == QImage::Format_Indexed8;
    // The pixels and the mask together stay within the host's cap.
    uint64_t pixelBytes = 0;
    uint64_t maskBytes = 0;
    // Without alpha, maskBytes stays 0. Pixel bytes are checked against the cap first, so
    // comparing the mask against the cap minus the pixel bytes cannot wrap the way a sum could.
    if (!qxhost::BitmapStoreBytes(width, height, indexed ? 8 : 24, pixelBytes)
        || (source.hasAlphaChannel() && !qxhost::BitmapStoreBytes(width, height, 1, maskBytes))
        || pixelBytes > qxhost::GetBitmapByteCap() || maskBytes > qxhost::GetBitmapByteCap() - pixelBytes)
        return Graphic();
    Bitmap bitmap;
    if (indexed) {
        const QList<QRgb> table = source.colorTable();
        // A colour table longer than 256 entries is cut to 256.
        BitmapPalette palette(static_cast<uint16_t>(std::min<qsizetype>(table.size(), 256)));
        for (uint16_t i = 0; i < palette.GetEntryCount(); ++i)
            palette.SetEntry(i, BitmapColor(qRed(table[i]), qGreen(table[i]), qBlue(table[i])));
        bitmap = Bitmap(Size(width, height), mono ? 1 : 8, &palette);
        auto access = WriteAccess(bitmap);
        if (!access)
            return Graphic();
        if (mono) {
            const bool lsb = source.format() == QImage::Format_MonoLSB;
            for (int y = 0; y < height; ++y) {
                const uchar *in = source.constScanLine(y);
                uint8_t *out = access->GetScanline(y);
                for (int x = 0; x < width; ++x)
                    out[x] = (in[x >> 3] >> (lsb ? x & 7 : 7 - (x & 7))) & 1;
            }
        } else {
            for (int y = 0; y < height; ++y)
                std::memcpy(access->GetScanline(y), source.constScanLine(y), width);
        }
    } else {
        bitmap = Bitmap(Size(width, height), 24);
        auto access = WriteAccess(bitmap);
        if (!access)
            return Graphic();
        // RGB888 rows match the 24-bit store's 3 bytes per pixel, so each converted row is copied
        // as it is.
        ForBands(source, QImage::Format_RGB888,
                 [&](int y, const uchar *line) { std::memcpy(access->GetScanline(y), line, size_t(width) * 3); });
    }
    if (source.hasAlphaChannel()) {
        const Bitmap mask = MaskFromAlpha(source);
        // If the mask cannot be made, the whole result is empty, never a graphic without its mask.
        if (mask.IsEmpty())
            return Graphic();
        return Graphic(BitmapEx(bitmap, mask));
    }
    return Graphic(bitmap);
}

QImage ImageFromGraphic(const Graphic &graphic)
{
    const BitmapEx bitmapEx = graphic.GetBitmapEx();
    const Bitmap bitmap = bitmapEx.GetBitmap();
    auto access = ReadAccess(bitmap);
    if (!access)
        return QImage();
    const int width = static_cast<int>(access->Width());
    const int height = static_cast<int>(access->Height());
    QImage image;
    // Every other bit count is written as one index byte per pixel.
    if (access->GetBitCount() == 24) {
        image = QImage(width, height, QImage::Format_RGB888);
        if (image.isNull())
            return image;
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), access->GetScanline(y), size_t(width) * 3);
    } else {
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            return image;
        // A full table, so that any index has a colour (black beyond the palette).
        QList<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            const BitmapColor &c = access->GetPaletteColor(static_cast<uint16_t>(i));
            table[i] = qRgb(c.GetRed(), c.GetGreen(), c.GetBlue());
        }
        // used starts at the palette size (at least 1) and grows to the highest index found plus
        // one. For example, a 2-entry palette with a pixel of value 5 gives a 6-entry table.
        int used = std::max<int>(access->GetPaletteEntryCount(), 1);
        for (int y = 0; y < height; ++y) {
            const uint8_t *in = access->GetScanline(y);
            std::memcpy(image.scanLine(y), in, width);
            for (int x = 0; x < width; ++x)
                used = std::max(used, in[x] + 1);
        }
        table.resize(std::min(used, 256));
        image.setColorTable(table);
    }
    if (bitmapEx.IsTransparent()) {
        const Bitmap mask = bitmapEx.GetMask();
        auto maskAccess = ReadAccess(mask);
        // Converting to ARGB32 resolves the palette. Clearing the top byte then sets alpha to 0
        // and keeps the colour. If the mask cannot be read, the image stays converted but fully
        // opaque.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; maskAccess && y < height; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (maskAccess->GetPixel(y, x).GetIndex())
                    line[x] &= 0x00FFFFFFu;
        }
    }
    return image;
}

bool UseImageOf(const Graphic &graphic, const std::function<bool(const QImage &)> &use)
{
    const BitmapEx bitmapEx = graphic.GetBitmapEx();
    // A mask must be written into the pixels' alpha, so transparent graphics always go through a
    // full copy.
    if (bitmapEx.IsTransparent()) {
        const QImage image = ImageFromGraphic(graphic);
        return !image.isNull() && use(image);
    }
    const Bitmap bitmap = bitmapEx.GetBitmap();
    auto access = ReadAccess(bitmap);
    // QImage sizes are int, so larger stores cannot be wrapped.
    if (!access || access->Width() > INT_MAX || access->Height() > INT_MAX)
        return false;
    const int width = static_cast<int>(access->Width());
    const int height = static_cast<int>(access->Height());
    const bool rgb = access->GetBitCount() == 24;
    // The rows of the store follow each other at a fixed distance.
    const qsizetype stride
        = height > 1 ? access->GetScanline(1) - access->GetScanline(0) : static_cast<qsizetype>(width) * (rgb ? 3 : 1);
    // The pixels are only read; the image is made over writable memory so that
    // setting its colour table does not copy them.
    QImage image(const_cast<uint8_t *>(access->GetScanline(0)), width, height, stride,
                 rgb ? QImage::Format_RGB888 : QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    if (!rgb) {
        // Entries up to the highest index used, so that any index has a colour
        // (black beyond the palette).
        int used = std::max<int>(access->GetPaletteEntryCount(), 1);
        // Scanning stops once used reaches 256, because the table cannot grow further.
        for (int y = 0; y < height && used < 256; ++y) {
            const uint8_t *in = access->GetScanline(y);
            for (int x = 0; x < width; ++x)
                used = std::max(used, in[x] + 1);
        }
        QList<QRgb> table(std::min(used, 256));
        for (int i = 0; i < table.size(); ++i) {
            const BitmapColor &c = access->GetPaletteColor(static_cast<uint16_t>(i));
            table[i] = qRgb(c.GetRed(), c.GetGreen(), c.GetBlue());
        }
        image.setColorTable(table);
    }
    return use(image);
}

void RestoreBmpPaletteOrder(QImage &image, const QByteArray &fileStart)
{
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB)
        return;
    if (image.colorCount() != 2)
        return;
    // byte does not check its index; every call relies on the size checks that follow.
    const auto byte = [&fileStart](qsizetype at) { return static_cast<uint32_t>(static_cast<uint8_t>(fileStart[at])); };
    // Reads size bytes as a little-endian value; for example, bytes 28 00 00 00 give 40.
    const auto little = [&byte](qsizetype at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | byte(at + i);
        return value;
    };
    // 26 bytes cover the 14-byte file header and a core header's bit count at bytes 24 and 25.
    if (fileStart.size() < 26 || fileStart[0] != 'B' || fileStart[1] != 'M')
        return;
    // The core header of 12 bytes has 16-bit sizes and 3-byte entries; the
    // later headers (40 bytes and more) 32-bit sizes and 4-byte entries.
    const uint32_t headerBytes = little(14, 4);
    const bool core = headerBytes == 12;
    if (!core && (headerBytes < 40 || headerBytes > 1024))
        return;
    // The core header has a 4-byte size, 2-byte width, height and planes, so its bit count sits at
    // 14 + 10 = 24. The later headers have 4-byte width and height, which puts it at 14 + 14 = 28.
    const qsizetype bitCountAt = core ? 24 : 28;
    const qsizetype tableAt = 14 + static_cast<qsizetype>(headerBytes);
    const qsizetype entryBytes = core ? 3 : 4;
    // The table follows the header directly, so a 40-byte header puts it at 54, and two 4-byte
    // entries need 62 bytes.
    if (fileStart.size() < tableAt + 2 * entryBytes || little(bitCountAt, 2) != 1)
        return;
    // Byte 46 is the later headers' count of colours used (14 + 32).
    if (!core && little(46, 4) == 1)
        return; // a table of one entry: nothing to put back
    QRgb file[2];
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = tableAt + i * entryBytes;
        // Entries are stored blue, green, red.
        file[i] = qRgb(static_cast<int>(byte(at + 2)), static_cast<int>(byte(at + 1)), static_cast<int>(byte(at)));
    }
    // Alpha is forced to opaque so these compare equal to the opaque qRgb values from the file.
    const QRgb read0 = image.color(0) | 0xFF000000u;
    const QRgb read1 = image.color(1) | 0xFF000000u;
    // The code acts only when the read table is exactly the file's table swapped. Equal entries
    // would make a swap impossible to tell.
    if (file[0] == file[1] || read0 != file[1] || read1 != file[0])
        return;
    // Inverting the bits together with restoring the file's order leaves every pixel showing the
    // same colour.
    image.invertPixels();
    image.setColorTable({file[0], file[1]});
}

} // namespace filterhost
