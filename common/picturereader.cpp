#include "common/picturereader.h"

#include "common/inputfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mason {

namespace {

// No PNG chunk that is decoded or kept may need more than this, and libpng
// keeps at most this many ancillary chunks; text, colour profiles and
// unknown chunks are skipped without being decompressed at all.
constexpr png_alloc_size_t MaxPngChunkBytes = png_alloc_size_t(1) << 20;
constexpr png_uint_32 MaxPngCachedChunks = 64;
// Room for compressed image data beyond the raw size of the picture: an
// encoder's block headers and a little trailing padding, never megabytes.
constexpr qint64 PngImageDataSlack = 64 * 1024;

Picture failed(PictureFault fault, const QString &error)
{
    Picture picture;
    picture.fault = fault;
    picture.error = error;
    return picture;
}

Picture cutShort(const QString &name)
{
    return failed(PictureFault::Format, QStringLiteral("%1 is cut short").arg(name));
}

quint32 little16(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8;
}

quint32 little32(const uchar *at)
{
    return little16(at) | little16(at + 2) << 16;
}

quint32 big16(const uchar *at)
{
    return quint32(at[0]) << 8 | quint32(at[1]);
}

quint32 big32(const uchar *at)
{
    return big16(at) << 16 | big16(at + 2);
}

// The four types every caller takes, told apart by their first bytes so that
// none of Qt's other decoders ever sees such a file.
QByteArray formatOf(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    return {};
}

QString declaresTooMuch(qint64 width, qint64 height, const PictureLimits &limits)
{
    if (width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels)
        return {};
    return QStringLiteral("the picture declares %1x%2 pixels, more than is taken (at most %3 a side and %4 in all)")
        .arg(width)
        .arg(height)
        .arg(limits.maxSide)
        .arg(limits.maxPixels);
}

// ------------------------------------------------------------ Qt's messages

// Qt's decoders report what they find (libjpeg's "Premature end of JPEG
// file", libpng's chunk complaints) as warnings on standard error. While a
// picture is decoded those of the decoding thread are collected instead, and
// the last one is the decoder's reason when the picture fails.
QMutex gQuietLock;
int gQuietDepth = 0;
QtMessageHandler gPreviousHandler = nullptr;
thread_local QStringList *tCollected = nullptr;

void collectMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (tCollected) {
        tCollected->append(message);
        return;
    }
    if (gPreviousHandler) {
        gPreviousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class QuietDecoding {
public:
    QuietDecoding()
    {
        tCollected = &m_messages;
        QMutexLocker lock(&gQuietLock);
        if (gQuietDepth++ == 0)
            gPreviousHandler = qInstallMessageHandler(collectMessage);
    }
    ~QuietDecoding()
    {
        tCollected = nullptr;
        QMutexLocker lock(&gQuietLock);
        if (--gQuietDepth == 0)
            qInstallMessageHandler(gPreviousHandler);
    }
    QuietDecoding(const QuietDecoding &) = delete;
    QuietDecoding &operator=(const QuietDecoding &) = delete;

    QString last() const { return m_messages.isEmpty() ? QString() : m_messages.last(); }

private:
    QStringList m_messages;
};

// -------------------------------------------------------------------- PNG

// The facts of a PNG's chunk list, gathered without decompressing anything.
struct PngLayout {
    quint32 width = 0;
    quint32 height = 0;
    int bitsPerPixel = 0;
    bool interlaced = false;
    qint64 imageDataBytes = 0;
    bool complete = false; // the chunks reach IEND within the bytes
    bool headerFound = false;
};

PngLayout scanPng(const QByteArray &bytes)
{
    PngLayout layout;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 8;
    while (size - at >= 12) {
        const qint64 length = big32(data + at);
        if (length > size - at - 12)
            return layout;
        const uchar *type = data + at + 4;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !layout.headerFound) {
            layout.width = big32(data + at + 8);
            layout.height = big32(data + at + 12);
            const int depth = data[at + 16];
            const int type = data[at + 17];
            const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
            layout.bitsPerPixel = channels * depth;
            layout.interlaced = data[at + 20] == 1;
            layout.headerFound = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            layout.imageDataBytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            layout.complete = true;
            return layout;
        }
        at += 12 + length;
    }
    return layout;
}

// How many filtered bytes the image data of a PNG holds: every row of every
// interlace pass, each with its filter byte.
qint64 rawImageBytes(quint32 width, quint32 height, int bitsPerPixel, bool interlaced)
{
    struct Pass {
        int x, y, dx, dy;
    };
    static constexpr Pass whole[] = {{0, 0, 1, 1}};
    static constexpr Pass adam7[]
        = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    const Pass *passes = interlaced ? adam7 : whole;
    const int count = interlaced ? 7 : 1;
    for (int i = 0; i < count; ++i) {
        const Pass &p = passes[i];
        const qint64 columns = width > quint32(p.x) ? (qint64(width) - p.x + p.dx - 1) / p.dx : 0;
        const qint64 rows = height > quint32(p.y) ? (qint64(height) - p.y + p.dy - 1) / p.dy : 0;
        if (columns && rows)
            total += rows * (1 + (columns * bitsPerPixel + 7) / 8);
    }
    return total;
}

struct PngSource {
    const png_byte *data = nullptr;
    png_size_t size = 0;
    png_size_t at = 0;
    char message[256] = {};
};

void pngFail(png_structp png, png_const_charp message)
{
    auto *source = static_cast<PngSource *>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp)
{}

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

// Sets up libpng's transformations for the QImage format the picture gets:
// palette pictures and grey ones of fewer than 8 bits stay indexed, 8-bit grey
// stays grey, everything else becomes 8-bit RGBA (or RGBX without alpha).
QImage::Format choosePngFormat(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_scale_16(png);
    // One bit a pixel is already Qt's Format_Mono, most significant bit first.
    if (depth == 1 && (type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && !transparency)))
        return QImage::Format_Mono;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
        return QImage::Format_Indexed8;
    }
    if (type == PNG_COLOR_TYPE_GRAY && !transparency) {
        if (depth < 8) {
            png_set_packing(png);
            return QImage::Format_Indexed8;
        }
        return QImage::Format_Grayscale8;
    }
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (type & PNG_COLOR_MASK_ALPHA || transparency)
        return QImage::Format_RGBA8888;
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    return QImage::Format_RGBX8888;
}

// The colour table of an indexed picture: the PNG's palette with its
// transparency, or the grey ramp of its bit depth.
QList<QRgb> pngColourTable(png_structp png, png_infop info)
{
    QList<QRgb> table;
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        const int levels = 1 << png_get_bit_depth(png, info);
        for (int i = 0; i < levels; ++i) {
            const int grey = i * 255 / (levels - 1);
            table.append(qRgb(grey, grey, grey));
        }
        return table;
    }
    png_colorp palette = nullptr;
    int colours = 0;
    png_get_PLTE(png, info, &palette, &colours);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    for (int i = 0; i < colours; ++i)
        table.append(qRgba(palette[i].red, palette[i].green, palette[i].blue, i < alphaCount ? alphas[i] : 255));
    return table;
}

// All libpng calls that may fail, behind one setjmp: only trivially
// destructible locals live in this frame, so libpng's longjmp skips no
// destructor. The image data is read row by row up to the last row and no
// further; png_read_end() is never called, so image data beyond what the
// picture needs is not inflated.
bool decodePngRows(png_structp png, png_infop info, const PictureLimits &limits, QImage *image, QString *tooLarge)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    *tooLarge = declaresTooMuch(width, height, limits);
    if (!tooLarge->isEmpty())
        return false;
    const QImage::Format format = choosePngFormat(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The cap Qt's decoders keep to, for the pixels libpng decodes here.
    const qint64 pixelBytes = (qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4 * height;
    if (limits.allocationLimitMiB > 0 && pixelBytes > (qint64(limits.allocationLimitMiB) << 20)) {
        *tooLarge = QStringLiteral("the picture's %1x%2 pixels need more than %3 MiB")
                        .arg(width)
                        .arg(height)
                        .arg(limits.allocationLimitMiB);
        return false;
    }
    *image = QImage(static_cast<int>(width), static_cast<int>(height), format);
    if (image->isNull()) {
        *tooLarge = QStringLiteral("not enough memory for %1x%2 pixels").arg(width).arg(height);
        return false;
    }
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono)
        image->setColorTable(pngColourTable(png, info));
    png_uint_32 resolutionX = 0;
    png_uint_32 resolutionY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resolutionX, &resolutionY, &unit) && unit == PNG_RESOLUTION_METER
        && resolutionX <= png_uint_32(std::numeric_limits<int>::max())
        && resolutionY <= png_uint_32(std::numeric_limits<int>::max())) {
        image->setDotsPerMeterX(static_cast<int>(resolutionX));
        image->setDotsPerMeterY(static_cast<int>(resolutionY));
    }
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, image->scanLine(static_cast<int>(y)), nullptr);
    return true;
}

// A palette index past the end of the palette reads as opaque black, as
// most PNG decoders do, rather than outside the table.
void coverAllIndexes(QImage &image)
{
    if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono)
        return;
    int highest = image.format() == QImage::Format_Mono ? 1 : -1;
    for (int y = 0; y < image.height() && image.format() == QImage::Format_Indexed8; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            highest = std::max<int>(highest, row[x]);
    }
    QList<QRgb> table = image.colorTable();
    while (table.size() <= highest)
        table.append(qRgb(0, 0, 0));
    image.setColorTable(table);
}

Picture decodePng(const QByteArray &bytes, const QString &name, const PictureLimits &limits)
{
    const PngLayout layout = scanPng(bytes);
    // The size, and what the image data may hold for it, are judged before
    // libpng decompresses a byte.
    if (layout.headerFound) {
        const QString tooLarge = declaresTooMuch(layout.width, layout.height, limits);
        if (!tooLarge.isEmpty())
            return failed(PictureFault::Format, tooLarge);
    }
    if (!layout.complete && (layout.headerFound || bytes.size() < 33))
        return cutShort(name);
    if (layout.headerFound) {
        const qint64 raw = rawImageBytes(layout.width, layout.height, layout.bitsPerPixel, layout.interlaced);
        if (layout.imageDataBytes > raw + raw / 8 + PngImageDataSlack)
            return failed(PictureFault::Format,
                          QStringLiteral("%1 holds %2 bytes of image data, far more than its "
                                         "%3x%4 pixels can need")
                              .arg(name)
                              .arg(layout.imageDataBytes)
                              .arg(layout.width)
                              .arg(layout.height));
    }

    PngSource source;
    source.data = reinterpret_cast<const png_byte *>(bytes.constData());
    source.size = static_cast<png_size_t>(bytes.size());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFail, pngIgnoreWarning);
    if (!png)
        return failed(PictureFault::Format, QStringLiteral("not enough memory to decode a PNG picture"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed(PictureFault::Format, QStringLiteral("not enough memory to decode a PNG picture"));
    }
    png_set_read_fn(png, &source, pngRead);
    const auto side = static_cast<png_uint_32>(std::max(1, limits.maxSide));
    png_set_user_limits(png, side, side);
    png_set_chunk_cache_max(png, MaxPngCachedChunks);
    png_set_chunk_malloc_max(png, MaxPngChunkBytes);
    // Unknown chunks, text, colour profiles, suggested palettes and Exif are
    // of no use to any caller: skipped as they come, never decompressed.
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, static_cast<int>(sizeof skipped / 5));

    QImage image;
    QString reason;
    const bool ok = decodePngRows(png, info, limits, &image, &reason);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        if (reason.isEmpty())
            reason = std::strcmp(source.message, "cut short") == 0 ? QStringLiteral("%1 is cut short").arg(name)
                                                                   : QString::fromUtf8(source.message);
        return failed(PictureFault::Format, reason);
    }
    coverAllIndexes(image);
    Picture picture;
    picture.image = std::move(image);
    return picture;
}

// ------------------------------------------------------------- cut short

// True when the pixel data a BMP's header declares reaches past the file's
// end. HEAD holds the file's first bytes, SIZE is the whole file's size.
bool bmpCutShort(const QByteArray &head, qint64 size)
{
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 18)
        return true;
    const qint64 pixelsAt = little32(data + 10);
    const qint64 headerBytes = little32(data + 14);
    if (size < 14 + std::min<qint64>(headerBytes, 124) || pixelsAt > size)
        return true;
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    quint32 compression = 0;
    qint64 declaredBytes = 0;
    if (headerBytes == 12 && head.size() >= 26) {
        width = little16(data + 18);
        height = little16(data + 20);
        bits = little16(data + 24);
    } else if (headerBytes >= 40 && head.size() >= 38) {
        width = std::abs(qint64(qint32(little32(data + 18))));
        height = std::abs(qint64(qint32(little32(data + 22))));
        bits = little16(data + 28);
        compression = little32(data + 30);
        declaredBytes = little32(data + 34);
    } else {
        return false; // a header the decoder judges
    }
    // Run-length and embedded JPEG or PNG data is as long as the header
    // says; uncompressed rows are padded to four bytes.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    qint64 needed = declaredBytes;
    if (uncompressed && width <= (qint64(1) << 31) && bits <= 64)
        needed = (width * bits + 31) / 32 * 4 * height;
    return needed > size - pixelsAt;
}

// True when a GIF's blocks end before its trailer: the walk follows the
// colour tables, extensions and image data sub-blocks without decoding them.
bool gifCutShort(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    if (size < 13)
        return true;
    qint64 at = 13;
    if (data[10] & 0x80)
        at += 3 * (qint64(2) << (data[10] & 7));
    auto skipSubBlocks = [&]() {
        while (at < size) {
            const int length = data[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        switch (data[at]) {
        case 0x3B: return false;
        case 0x21:
            at += 2;
            if (!skipSubBlocks())
                return true;
            break;
        case 0x2C: {
            if (size - at < 11)
                return true;
            const int flags = data[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (qint64(2) << (flags & 7));
            ++at; // the LZW code size
            if (!skipSubBlocks())
                return true;
            break;
        }
        default: return false; // a stray byte the decoder judges
        }
    }
    return true;
}

// True when a JPEG's segments and entropy-coded data end before its EOI
// marker. libjpeg would fill the rest with grey and only warn.
bool jpegCutShort(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 size = bytes.size();
    qint64 at = 2;
    while (true) {
        if (size - at < 2)
            return true;
        if (data[at] != 0xFF)
            return false; // not a marker: the decoder judges
        const int marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9)
            return false;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (size - at < 2)
            return true;
        const qint64 length = big16(data + at);
        if (length < 2)
            return false;
        if (length > size - at)
            return true;
        at += length;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF is followed by a stuffed zero or a
        // restart marker, anything else starts the next marker.
        while (size - at >= 2) {
            if (data[at] == 0xFF && data[at + 1] != 0 && data[at + 1] != 0xFF
                && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))
                break;
            ++at;
        }
    }
}

// --------------------------------------------------------------- Qt's part

// The size a BMP's header declares: Qt gives nothing for a BMP header it
// will not decode, so the info header (or the old 12-byte core header) is
// read here.
QSize bmpDeclaredSize(const QByteArray &head)
{
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 26)
        return {};
    if (little32(data + 14) == 12)
        return {static_cast<int>(little16(data + 18)), static_cast<int>(little16(data + 20))};
    const qint64 cap = std::numeric_limits<int>::max();
    const qint64 width = std::abs(qint64(qint32(little32(data + 18))));
    const qint64 height = std::abs(qint64(qint32(little32(data + 22))));
    return {static_cast<int>(std::min(width, cap)), static_cast<int>(std::min(height, cap))};
}

Picture decodeWithQt(QIODevice &device, const QByteArray &format, const QByteArray &head, const QString &name,
                     const PictureLimits &limits)
{
    const QuietDecoding quiet;
    QImageReader reader(&device, format.isEmpty() ? QFileInfo(name).suffix().toLatin1() : format);
    reader.setDecideFormatFromContent(format.isEmpty());
    reader.setAutoTransform(false);
    if (limits.allocationLimitMiB > 0)
        reader.setAllocationLimit(limits.allocationLimitMiB);
    // The header's size is judged before any pixel is decoded.
    QSize declared = reader.size();
    if (!declared.isValid() && format == "bmp")
        declared = bmpDeclaredSize(head);
    if (declared.isValid()) {
        const QString tooLarge = declaresTooMuch(declared.width(), declared.height(), limits);
        if (!tooLarge.isEmpty())
            return failed(PictureFault::Format, tooLarge);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        const QString warning = quiet.last();
        return failed(PictureFault::Format, warning.isEmpty() ? reader.errorString() : warning);
    }
    const QString tooLarge = declaresTooMuch(image.width(), image.height(), limits);
    if (!tooLarge.isEmpty())
        return failed(PictureFault::Format, tooLarge);
    Picture picture;
    picture.image = std::move(image);
    return picture;
}

QString tooLong(const PictureLimits &limits)
{
    return QStringLiteral("the file is larger than %1 MiB").arg(limits.maxFileBytes >> 20);
}

// Reads the rest of DEVICE, at most the cap: a file in one read of its
// size, a pipe in pieces until its end or one byte past the cap.
bool readAll(QIODevice &device, const PictureLimits &limits, QByteArray &bytes, QString &error)
{
    if (!device.isSequential()) {
        const qint64 size = device.size() - device.pos();
        if (size > limits.maxFileBytes) {
            error = tooLong(limits);
            return false;
        }
        bytes = device.read(size);
        return true;
    }
    bytes.clear();
    while (bytes.size() <= limits.maxFileBytes) {
        const QByteArray piece = device.read(qint64(1) << 16);
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    if (bytes.size() > limits.maxFileBytes) {
        error = tooLong(limits);
        return false;
    }
    return true;
}

// Decodes what DEVICE holds from its start; SIZE is its whole size. PNG,
// GIF and JPEG are read into memory (compressed, they are small beside their
// pixels) and their structure walked first; BMP and Qt's other formats are
// decoded from the device once their header is judged.
Picture decodeDevice(QIODevice &device, qint64 size, const QString &name, const PictureLimits &limits)
{
    if (size > limits.maxFileBytes)
        return failed(PictureFault::Format, tooLong(limits));
    const QByteArray head = device.peek(64);
    const QByteArray format = formatOf(head);
    if (format.isEmpty() && !limits.otherFormats)
        return failed(PictureFault::Format, QStringLiteral("not a BMP, JPEG, GIF or PNG picture"));
    if (format == "bmp") {
        const QSize declared = bmpDeclaredSize(head);
        const QString tooLarge = declaresTooMuch(declared.width(), declared.height(), limits);
        if (declared.isValid() && !tooLarge.isEmpty())
            return failed(PictureFault::Format, tooLarge);
        if (bmpCutShort(head, size))
            return cutShort(name);
        return decodeWithQt(device, format, head, name, limits);
    }
    if (format.isEmpty())
        return decodeWithQt(device, format, head, name, limits);

    QByteArray bytes;
    QString error;
    if (!readAll(device, limits, bytes, error))
        return failed(PictureFault::File, error);
    if (format == "png")
        return decodePng(bytes, name, limits);
    if ((format == "gif" && gifCutShort(bytes)) || (format == "jpeg" && jpegCutShort(bytes)))
        return cutShort(name);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithQt(buffer, format, head, name, limits);
}

} // namespace

bool openInputFile(QFile &file, const QString &path, QString *error, StandardInput standardInput)
{
    std::string reason;
    const int fd = openInput(QFile::encodeName(path).toStdString(), reason, standardInput);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(reason.c_str());
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

Picture loadPicture(const QString &path, const PictureLimits &limits)
{
    QFile file;
    QString error;
    if (!openInputFile(file, path, &error))
        return failed(PictureFault::File, error);
    return decodePicture(file, path, limits);
}

Picture decodePicture(const QByteArray &bytes, const QString &name, const PictureLimits &limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(buffer, bytes.size(), name, limits);
}

Picture decodePicture(QIODevice &device, const QString &name, const PictureLimits &limits)
{
    if (!device.isSequential())
        return decodeDevice(device, device.size() - device.pos(), name, limits);
    // A pipe's size is known only once it is read.
    QByteArray bytes;
    QString error;
    if (!readAll(device, limits, bytes, error))
        return failed(PictureFault::File, error);
    return decodePicture(bytes, name, limits);
}

} // namespace mason
