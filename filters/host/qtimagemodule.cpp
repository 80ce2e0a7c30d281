// The picture module's entries: Qt's picture reader and writer for filterhost.

#include "filters/host/picturemodule.h"
#include "filters/host/pngfile.h"
#include "filters/host/qtimage.h"

#include "common/inputfile.h"
#include "common/picturereader.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Copies text into the caller's buffer, NUL-terminated and cut to its size.
void CopyOut(const QByteArray &bytes, char *out, size_t outSize)
{
    if (!outSize)
        return;
    const size_t n = std::min(static_cast<size_t>(bytes.size()), outSize - 1);
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
}

bool Refuse(const QString &text, char *error, size_t errorSize)
{
    CopyOut(text.toLocal8Bit(), error, errorSize);
    return false;
}

} // namespace

FILTERHOST_MODULE_API bool FilterhostReadPicture(const char *path, Graphic *graphic, char *error, size_t errorSize)
{
    // A PNG's rows go straight into the bitmap through libpng; Qt's reader
    // takes what that leaves (and every other type).
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        filterhost::PngRead png = filterhost::PngRead::Other;
        std::string problem;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            png = filterhost::ReadPng(fd, static_cast<uint64_t>(st.st_size), path, *graphic, problem);
        ::close(fd);
        if (png == filterhost::PngRead::Read)
            return true;
        if (png == filterhost::PngRead::Refused)
            return Refuse(QString::fromStdString(problem), error, errorSize);
    }
    const QString name = QString::fromLocal8Bit(path);
    QFile file;
    QString reason;
    if (!mason::openInputFile(file, name, &reason, mason::StandardInput::Allowed))
        return Refuse(reason.startsWith(name + QLatin1Char(' ')) ? reason : QStringLiteral("cannot open: ") + reason,
                      error, errorSize);
    // The headers and colour table of a BMP, for RestoreBmpPaletteOrder.
    // (Only from a regular file: a pipe would lose the bytes read here.)
    const QByteArray start = file.isSequential() ? QByteArray() : file.peek(2048);
    // The house's picture reader with the host's cap, 1 GiB of pixels: Qt's
    // own limit (256 MB) would refuse pictures the host takes.
    const uint64_t cap = qxhost::GetBitmapByteCap();
    mason::PictureLimits limits;
    limits.maxSide = std::numeric_limits<int>::max();
    limits.maxPixels = static_cast<qint64>(std::min<uint64_t>(cap, uint64_t{1} << 40) * 8);
    limits.maxFileBytes = static_cast<qint64>(std::min<uint64_t>(cap, uint64_t{1} << 40) + (1 << 20));
    limits.allocationLimitMiB = static_cast<int>(std::min<uint64_t>(cap >> 20, INT_MAX));
    limits.otherFormats = true;
    mason::Picture picture = mason::decodePicture(file, name, limits);
    // A reason that names the file ("x.bmp is cut short") stands as it is.
    if (picture.fault != mason::PictureFault::None)
        return Refuse(picture.error.startsWith(name + QLatin1Char(' '))
                          ? picture.error
                          : QStringLiteral("cannot read the picture: ") + picture.error,
                      error, errorSize);
    filterhost::RestoreBmpPaletteOrder(picture.image, start);
    Graphic result = filterhost::GraphicFromImage(picture.image);
    if (result.IsNone())
        return Refuse(QStringLiteral("picture too large"), error, errorSize);
    *graphic = result;
    return true;
}

FILTERHOST_MODULE_API bool FilterhostWritePicture(const Graphic *graphic, const char *format, int fd, char *error,
                                                  size_t errorSize)
{
    if (std::strcmp(format, "png") == 0) {
        // Row by row from the bitmap: no second copy of the picture.
        std::string problem;
        return filterhost::WritePng(*graphic, fd, problem) || Refuse(QString::fromStdString(problem), error, errorSize);
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return Refuse(QStringLiteral("cannot write: ") + file.errorString(), error, errorSize);
    QString problem = QStringLiteral("picture too large");
    const bool written = filterhost::UseImageOf(*graphic, [&](const QImage &image) {
        QImageWriter writer(&file, format);
        if (!writer.write(image)) {
            problem = QStringLiteral("cannot write: ") + writer.errorString();
            return false;
        }
        if (!file.flush() || file.error() != QFileDevice::NoError) {
            problem = QStringLiteral("cannot write: ") + file.errorString();
            return false;
        }
        return true;
    });
    return written || Refuse(problem, error, errorSize);
}

FILTERHOST_MODULE_API bool FilterhostCanWritePicture(const char *format)
{
    return QImageWriter::supportedImageFormats().contains(QByteArray(format));
}

FILTERHOST_MODULE_API void FilterhostWritablePictureTypes(char *list, size_t listSize)
{
    QByteArrayList types = QImageWriter::supportedImageFormats();
    std::sort(types.begin(), types.end());
    CopyOut(types.join(','), list, listSize);
}
