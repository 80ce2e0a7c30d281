// The picture module's entries: Qt's picture reader and writer for filterhost.

#include "picturemodule.h"
#include "qtimage.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

namespace {

// Copies text into the caller's buffer, NUL-terminated and cut to its size.
void CopyOut(const QByteArray& bytes, char* out, size_t outSize) {
    if (!outSize) return;
    const size_t n = std::min(static_cast<size_t>(bytes.size()), outSize - 1);
    std::memcpy(out, bytes.constData(), n);
    out[n] = '\0';
}

bool Refuse(const QString& text, char* error, size_t errorSize) {
    CopyOut(text.toLocal8Bit(), error, errorSize);
    return false;
}

}  // namespace

FILTERHOST_MODULE_API bool FilterhostReadPicture(const char* path, Graphic* graphic, char* error, size_t errorSize) {
    QImageReader reader(QString::fromLocal8Bit(path));
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) return Refuse(QStringLiteral("cannot read the picture: ") + reader.errorString(), error, errorSize);
    Graphic result = filterhost::GraphicFromImage(image);
    if (result.IsNone()) return Refuse(QStringLiteral("picture too large"), error, errorSize);
    *graphic = result;
    return true;
}

FILTERHOST_MODULE_API bool FilterhostWritePicture(const Graphic* graphic, const char* format, int fd, char* error,
                                                  size_t errorSize) {
    const QImage image = filterhost::ImageFromGraphic(*graphic);
    if (image.isNull()) return Refuse(QStringLiteral("picture too large"), error, errorSize);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return Refuse(QStringLiteral("cannot write: ") + file.errorString(), error, errorSize);
    QImageWriter writer(&file, format);
    if (!writer.write(image)) return Refuse(QStringLiteral("cannot write: ") + writer.errorString(), error, errorSize);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return Refuse(QStringLiteral("cannot write: ") + file.errorString(), error, errorSize);
    return true;
}

FILTERHOST_MODULE_API bool FilterhostCanWritePicture(const char* format) {
    return QImageWriter::supportedImageFormats().contains(QByteArray(format));
}

FILTERHOST_MODULE_API void FilterhostWritablePictureTypes(char* list, size_t listSize) {
    QByteArrayList types = QImageWriter::supportedImageFormats();
    std::sort(types.begin(), types.end());
    CopyOut(types.join(','), list, listSize);
}
