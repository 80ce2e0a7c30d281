#include "pictureio.h"

#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <memory>
#include <vector>

namespace filterhost {
namespace {

// Hands the rows of a 24-bit bitmap to `io` in runs of rows that follow each
// other in the store, up to a few MiB each, so binary PPM pixels move in big
// reads and writes straight from and into the bitmap. Stops when `io` fails.
template <typename Access, typename Io>
bool ForRowRuns(Access& access, Io io) {
    constexpr qint64 kChunkBytes = qint64{4} << 20;
    const qint64 rowBytes = access.Width() * 3;
    const int64_t height = access.Height();
    for (int64_t y = 0; y < height;) {
        auto* first = access.GetScanline(y);
        qint64 bytes = rowBytes;
        ++y;
        while (y < height && bytes < kChunkBytes && access.GetScanline(y) == first + bytes) {
            bytes += rowBytes;
            ++y;
        }
        if (!io(first, bytes)) return false;
    }
    return true;
}

struct AccessDeleter {
    const Bitmap* bitmap;
    void operator()(BitmapReadAccess* access) const { bitmap->ReleaseAccess(access); }
};
using ReadAccessPtr = std::unique_ptr<BitmapReadAccess, AccessDeleter>;
using WriteAccessPtr = std::unique_ptr<BitmapWriteAccess, AccessDeleter>;

ReadAccessPtr Read(const Bitmap& bitmap) { return ReadAccessPtr(bitmap.AcquireReadAccess(), AccessDeleter{&bitmap}); }
WriteAccessPtr Write(Bitmap& bitmap) { return WriteAccessPtr(bitmap.AcquireWriteAccess(), AccessDeleter{&bitmap}); }

Bitmap MaskFromAlpha(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    BitmapPalette blackWhite(2);
    blackWhite.SetEntry(1, BitmapColor(255, 255, 255));
    Bitmap mask(Size(width, height), 1, &blackWhite);
    auto access = Write(mask);
    if (!access) return Bitmap();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* out = access->GetScanline(y);
        for (int x = 0; x < width; ++x) out[x] = qAlpha(line[x]) < 128 ? 1 : 0;
    }
    return mask;
}

// Reads "P6 width height 255" and the pixels straight into a bitmap. Returns
// false with `handled` false when the file is no such PPM, so the caller can
// hand it to Qt's reader.
bool ReadBinaryPpm(const QString& path, Graphic& graphic, QString& error, bool& handled) {
    handled = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.peek(512);
    if (head.size() < 2 || head[0] != 'P' || head[1] != '6') return false;
    qint64 pos = 2;
    uint64_t values[3] = {0, 0, 0};
    for (uint64_t& value : values) {
        // Blanks and comments, then decimal digits.
        while (pos < head.size()) {
            if (head[pos] == '#') {
                while (pos < head.size() && head[pos] != '\n') ++pos;
            } else if (std::strchr(" \t\r\n\v\f", head[pos]) && head[pos] != '\0') {
                ++pos;
            } else {
                break;
            }
        }
        bool digits = false;
        while (pos < head.size() && head[pos] >= '0' && head[pos] <= '9') {
            value = value * 10 + static_cast<uint64_t>(head[pos] - '0');
            if (value > 0xFFFFFFFFu) return false;
            digits = true;
            ++pos;
        }
        if (!digits) return false;
    }
    if (pos >= head.size() || values[2] != 255) return false;  // 16-bit samples go to Qt
    ++pos;  // the single blank after the maximum value
    handled = true;
    Bitmap bitmap(Size(static_cast<int64_t>(values[0]), static_cast<int64_t>(values[1])), 24);
    auto access = Write(bitmap);
    if (!access) {
        error = values[0] && values[1] ? QStringLiteral("picture too large") : QStringLiteral("empty picture");
        return false;
    }
    file.seek(pos);
    const bool complete = ForRowRuns(*access, [&file](uint8_t* rows, qint64 bytes) {
        return file.read(reinterpret_cast<char*>(rows), bytes) == bytes;
    });
    if (!complete) {
        error = QStringLiteral("the file ends before the picture is complete");
        return false;
    }
    access.reset();
    graphic = Graphic(bitmap);
    return true;
}

bool WriteBinaryPpm(const Graphic& graphic, QIODevice& device) {
    const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
    auto access = Read(bitmap);
    if (!access) return false;
    const QByteArray header = QStringLiteral("P6\n%1 %2\n255\n").arg(access->Width()).arg(access->Height()).toLatin1();
    if (device.write(header) != header.size()) return false;
    const int64_t width = access->Width();
    const int64_t height = access->Height();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (access->GetBitCount() == 24) {
        return ForRowRuns(*access, [&device](const uint8_t* rows, qint64 bytes) {
            return device.write(reinterpret_cast<const char*>(rows), bytes) == bytes;
        });
    }
    std::vector<char> row(rowBytes);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* in = access->GetScanline(y);
        char* out = row.data();
        for (int64_t x = 0; x < width; ++x, out += 3) {
            const BitmapColor& c = access->GetPaletteColor(in[x]);
            out[0] = static_cast<char>(c.GetRed());
            out[1] = static_cast<char>(c.GetGreen());
            out[2] = static_cast<char>(c.GetBlue());
        }
        if (device.write(row.data(), static_cast<qint64>(row.size())) != static_cast<qint64>(row.size())) return false;
    }
    return true;
}

}  // namespace

QString Extension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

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
        auto access = Write(bitmap);
        if (!access) return Graphic();
        const QImage image = source.convertToFormat(QImage::Format_Indexed8, table);
        for (int y = 0; y < height; ++y) std::memcpy(access->GetScanline(y), image.constScanLine(y), width);
    } else {
        bitmap = Bitmap(Size(width, height), 24);
        auto access = Write(bitmap);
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
    auto access = Read(bitmap);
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
        auto maskAccess = Read(mask);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; maskAccess && y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                if (maskAccess->GetPixel(y, x).GetIndex()) line[x] &= 0x00FFFFFFu;
        }
    }
    return image;
}

bool ReadPictureFile(const QString& path, Graphic& graphic, QString& error) {
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open: ") + probe.errorString();
        return false;
    }
    probe.close();
    bool handled = false;
    if (ReadBinaryPpm(path, graphic, error, handled)) return true;
    if (handled) return false;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        error = QStringLiteral("cannot read the picture: ") + reader.errorString();
        return false;
    }
    Graphic result = GraphicFromImage(image);
    if (result.IsNone()) {
        error = QStringLiteral("picture too large");
        return false;
    }
    graphic = result;
    return true;
}

bool IsWritablePictureType(const QString& path) {
    const QString ext = Extension(path);
    return ext == QLatin1String("ppm") || QImageWriter::supportedImageFormats().contains(ext.toLatin1());
}

bool WritePictureFile(const Graphic& graphic, const QString& path, QString& error) {
    AtomicFile file(path);
    if (!file.Open()) {
        error = QStringLiteral("cannot write: ") + file.ErrorString();
        return false;
    }
    bool written = false;
    const QString ext = Extension(path);
    if (ext == QLatin1String("ppm")) {
        written = WriteBinaryPpm(graphic, file.Device());
    } else {
        const QImage image = ImageFromGraphic(graphic);
        if (image.isNull()) {
            error = QStringLiteral("picture too large");
            return false;
        }
        QImageWriter writer(&file.Device(), ext.toLatin1());
        written = writer.write(image);
        if (!written) {
            error = QStringLiteral("cannot write: ") + writer.errorString();
            return false;
        }
    }
    if (!written || !file.Commit()) {
        error = QStringLiteral("cannot write: ") + (written ? file.ErrorString() : file.Device().errorString());
        return false;
    }
    return true;
}

}  // namespace filterhost
