/*
 * Converts between the house's Image and Picture types and QImage, and loads pictures for Qt code.
 * loadQtPicture() and decodeQtPicture() test the first bytes with isKnownPicture(): known formats
 * go through loadPicture() or decodePicture() and then toQImage(), and, only when otherFormats is
 * set, anything else goes to decodeWithQt(), which checks the size limits both before and after Qt
 * decodes. While Qt decodes, a QuietDecoding object diverts that thread's log messages into a list
 * whose last entry becomes the failure reason. A mutex-guarded count installs the shared handler
 * for the first decoding thread and restores the previous one when the last finishes.
 */
#include "common/qtpicture.h"

#include "common/savefile.h"
#include "common/text.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace mason {

namespace {

// File names and messages come as local 8-bit text; Qt's file-name decoding turns them into a
// QString.
QString fromLocal(const std::string &text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// Qt's decoders report what they find as warnings on standard error. While
// a picture is decoded those of the decoding thread are collected instead,
// and the last one is the decoder's reason when the picture fails.
QMutex gQuietLock;
// Number of QuietDecoding objects alive in all threads, guarded by gQuietLock; the handler is
// installed on the step from 0 to 1 and restored on the step from 1 to 0.
int gQuietDepth = 0;
// The handler that collectMessage replaced; messages from threads that are not decoding are passed
// on to it.
QtMessageHandler gPreviousHandler = nullptr;
// Non-null only while this thread has a QuietDecoding alive, and then it points at that object's
// list.
thread_local QStringList *tCollected = nullptr;

// A message from a decoding thread is kept and not printed; any other goes to the previous
// handler, or is formatted and printed on standard error when there is none to forward to.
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
        // Only the first decoder, in any thread, installs the handler, so later ones do not record
        // collectMessage itself as the previous handler.
        if (gQuietDepth++ == 0)
            gPreviousHandler = qInstallMessageHandler(collectMessage);
    }
    ~QuietDecoding()
    {
        // Cleared before the handler is restored, so no later message of this thread is appended
        // to a list that is being destroyed.
        tCollected = nullptr;
        QMutexLocker lock(&gQuietLock);
        if (--gQuietDepth == 0)
            qInstallMessageHandler(gPreviousHandler);
    }
    QuietDecoding(const QuietDecoding &) = delete;
    QuietDecoding &operator=(const QuietDecoding &) = delete;

    // Empty when Qt reported nothing, which makes the caller fall back to reader.errorString().
    QString last() const { return m_messages.isEmpty() ? QString() : m_messages.last(); }

private:
    QStringList m_messages;
};

// A failed result: a null image, the fault, and the one-line reason.
QtPicture refused(PictureFault fault, const QString &error)
{
    QtPicture picture;
    picture.fault = fault;
    picture.error = error;
    return picture;
}

// Empty when the size is allowed. The product is taken in qint64, so it cannot overflow for int
// sides. With maxSide 1000 and maxPixels 500000, 800x800 passes both side checks, but its 640000
// pixels are too many, so it is refused.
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

// A picture of a format the house's reader does not know, by Qt's reader:
// the type from the content or the name's suffix, the header's size judged
// before a pixel is decoded.
QtPicture decodeWithQt(QIODevice &device, const QString &name, const PictureLimits &limits)
{
    // Constructed first so that warnings from probing the header are collected too; every return
    // below restores the handler.
    const QuietDecoding quiet;
    // The suffix is only a hint: the next line lets the content decide the format.
    QImageReader reader(&device, QFileInfo(name).suffix().toLatin1());
    reader.setDecideFormatFromContent(true);
    // Orientation tags are not applied, so the decoded size stays the size the header declared.
    reader.setAutoTransform(false);
    // A zero or negative limit leaves Qt's own allocation limit in place.
    if (limits.allocationLimitMiB > 0)
        reader.setAllocationLimit(limits.allocationLimitMiB);
    // Only the header is read here; the size is invalid when the format cannot tell it without
    // decoding, and then only the check after decoding applies.
    const QSize declared = reader.size();
    if (declared.isValid()) {
        const QString tooMuch = declaresTooMuch(declared.width(), declared.height(), limits);
        if (!tooMuch.isEmpty())
            return refused(PictureFault::Format, tooMuch);
    }
    QImage image = reader.read();
    // Qt's last warning usually says more than errorString(), so it is preferred when there is
    // one.
    if (image.isNull()) {
        const QString warning = quiet.last();
        return refused(PictureFault::Format, warning.isEmpty() ? reader.errorString() : warning);
    }
    // Checked again because the header may not have declared a size at all.
    const QString tooMuch = declaresTooMuch(image.width(), image.height(), limits);
    if (!tooMuch.isEmpty())
        return refused(PictureFault::Format, tooMuch);
    QtPicture picture;
    picture.image = std::move(image);
    return picture;
}

} // namespace

// Rows are copied one at a time because QImage pads each scan line to 32 bits, while Image rows
// are packed at width elements. A failed QImage allocation returns the null image unchanged.
QImage toQImage(const Image &image)
{
    if (image.isNull())
        return QImage();
    const int width = image.width;
    const int height = image.height;
    QImage out(width, height, image.indexed() ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < height; ++y) {
        // Offset of row y in the packed buffer: with width 10, row 3 starts at element 30.
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (image.indexed())
            std::memcpy(out.scanLine(y), image.indices.data() + at, static_cast<std::size_t>(width));
        else
            std::memcpy(out.scanLine(y), image.pixels.data() + at, static_cast<std::size_t>(width) * sizeof(Argb));
    }
    if (image.indexed())
        out.setColorTable(QList<QRgb>(image.colours.begin(), image.colours.end()));
    return out;
}

QImage toQImage(const Picture &picture)
{
    if (picture.fault != PictureFault::None)
        return QImage();
    // At least two colours are needed so that both bit values have an entry in the table.
    if (picture.oneBit && picture.image.indexed() && picture.image.colours.size() >= 2) {
        const Image &indexed = picture.image;
        QImage mono(indexed.width, indexed.height, QImage::Format_Mono);
        if (mono.isNull())
            return mono;
        mono.setColorTable(QList<QRgb>(indexed.colours.begin(), indexed.colours.end()));
        for (int y = 0; y < indexed.height; ++y) {
            uchar *row = mono.scanLine(y);
            // Padding bytes and unset bits must start at zero, because bits are only ORed in
            // below.
            std::memset(row, 0, static_cast<std::size_t>(mono.bytesPerLine()));
            const std::uint8_t *in = indexed.indices.data() + static_cast<std::size_t>(y) * std::size_t(indexed.width);
            // Only the low bit of each index counts. Pixel x goes to byte x>>3, most significant
            // bit first: x=10 lands in byte 1 under mask 0x20.
            for (int x = 0; x < indexed.width; ++x)
                if (in[x] & 1)
                    row[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
        }
        return mono;
    }
    QImage image = toQImage(picture.image);
    // Every pixel is opaque already, so the reinterpretation changes none.
    if (!picture.image.indexed() && !picture.hasAlpha && !image.isNull())
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

Image fromQImage(const QImage &image)
{
    if (image.isNull())
        return Image();
    // Only formats with a colour table stay indexed; convertToFormat widens Mono and MonoLSB to
    // one byte per pixel, and turns any other format, premultiplied ones included, into plain
    // ARGB32.
    const bool indexed = image.colorCount() > 0
        && (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
            || image.format() == QImage::Format_MonoLSB);
    const QImage source = image.convertToFormat(indexed ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
    const int width = source.width();
    const int height = source.height();
    Image out;
    if (indexed) {
        const QList<QRgb> table = source.colorTable();
        out = Image::indexed8(width, height, std::vector<Argb>(table.begin(), table.end()));
    } else {
        out = Image::argb32(width, height);
    }
    // Rows are copied one by one to drop the scan-line padding of the converted image.
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (indexed)
            std::memcpy(out.indices.data() + at, source.constScanLine(y), static_cast<std::size_t>(width));
        else
            std::memcpy(out.pixels.data() + at, source.constScanLine(y),
                        static_cast<std::size_t>(width) * sizeof(Argb));
    }
    return out;
}

// The whole picture is encoded in memory first, so a failed encode writes nothing and the file is
// then written in one go through saveBytes().
bool saveImage(const std::string &path, const QImage &image, const char *format, Error *error)
{
    if (image.isNull())
        return fail(error, "there is no picture to save");
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return fail(error, "the picture could not be encoded");
    return saveBytes(
        path,
        ByteView(reinterpret_cast<const std::uint8_t *>(encoded.constData()), static_cast<std::size_t>(encoded.size())),
        error);
}

QtPicture loadQtPicture(const QString &path, const PictureLimits &limits, bool otherFormats)
{
    if (otherFormats) {
        QFile file;
        Error error;
        if (!openInputFile(file, path, &error))
            return refused(PictureFault::File, fromLocal(error));
        // The limit is checked before a byte is read. The message rounds down to whole MiB:
        // 10,500,000 bytes shows as 10.
        if (file.size() > limits.maxFileBytes)
            return refused(PictureFault::Format,
                           fromLocal(concat("the file is larger than ", limits.maxFileBytes >> 20, " MiB")));
        // peek() does not move the read position, so Qt's reader still starts at the first byte.
        const QByteArray head = file.peek(16);
        if (!isKnownPicture(ByteView(reinterpret_cast<const std::uint8_t *>(head.constData()),
                                     static_cast<std::size_t>(head.size()))))
            return decodeWithQt(file, path, limits);
    }
    // The known formats are read by path: the house reader opens the file itself.
    const Picture picture = loadPicture(QFile::encodeName(path).toStdString(), limits);
    if (picture.fault != PictureFault::None)
        return refused(picture.fault, fromLocal(picture.error));
    QtPicture read;
    read.image = toQImage(picture);
    // A null image after a successful decode means the QImage could not be allocated.
    if (read.image.isNull())
        return refused(
            PictureFault::Format,
            QStringLiteral("not enough memory for %1x%2 pixels").arg(picture.image.width).arg(picture.image.height));
    return read;
}

QtPicture decodeQtPicture(const QByteArray &bytes, const QString &name, const PictureLimits &limits, bool otherFormats)
{
    const ByteView view(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size()));
    // Unlike loadQtPicture(), the size limit is checked here only on Qt's route; the known formats
    // are left to decodePicture().
    if (otherFormats && !isKnownPicture(view)) {
        if (bytes.size() > limits.maxFileBytes)
            return refused(PictureFault::Format,
                           fromLocal(concat("the file is larger than ", limits.maxFileBytes >> 20, " MiB")));
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return decodeWithQt(buffer, name, limits);
    }
    const Picture picture = decodePicture(view, QFile::encodeName(name).toStdString(), limits);
    if (picture.fault != PictureFault::None)
        return refused(picture.fault, fromLocal(picture.error));
    QtPicture read;
    read.image = toQImage(picture);
    if (read.image.isNull())
        return refused(
            PictureFault::Format,
            QStringLiteral("not enough memory for %1x%2 pixels").arg(picture.image.width).arg(picture.image.height));
    return read;
}

// openInput() decides what may be opened. With AutoCloseHandle, the QFile closes the descriptor
// once it owns it; when QFile::open() fails it never took ownership, so the descriptor is closed
// here.
bool openInputFile(QFile &file, const QString &path, Error *error, StandardInput standardInput)
{
    std::string reason;
    const int fd = openInput(QFile::encodeName(path).toStdString(), &reason, standardInput);
    if (fd < 0)
        return fail(error, reason);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(error, file.errorString().toStdString());
    }
    return true;
}

} // namespace mason
