// The picture module's entries: Qt's picture reader and writer for filterhost.

#include "picturemodule.h"
#include "pngfile.h"
#include "qtimage.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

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
    // The headers and colour table of a BMP, for RestoreBmpPaletteOrder.
    // (Only from a regular file: a pipe would lose the bytes read here.)
    QFile file(QString::fromLocal8Bit(path));
    const bool regular = QFileInfo(file).isFile();
    const QByteArray start = regular && file.open(QIODevice::ReadOnly) ? file.read(2048) : QByteArray();
    QImageReader reader(QString::fromLocal8Bit(path));
    reader.setAutoTransform(false);
    // Qt's own limit (256 MB) would refuse pictures the host takes: its cap,
    // 1 GiB of pixels, holds here too.
    reader.setAllocationLimit(static_cast<int>(std::min<uint64_t>(qxhost::GetBitmapByteCap() >> 20, INT_MAX)));
    QImage image = reader.read();
    if (image.isNull())
        return Refuse(QStringLiteral("cannot read the picture: ") + reader.errorString(), error, errorSize);
    filterhost::RestoreBmpPaletteOrder(image, start);
    Graphic result = filterhost::GraphicFromImage(image);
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
