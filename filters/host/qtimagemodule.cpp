// The picture module's entries: the house's picture reader (PNG, BMP, GIF,
// JPEG) and Qt's reader and writer for the other types, for filterhost.

#include "filters/host/bmpfile.h"
#include "filters/host/picturegraphic.h"
#include "filters/host/picturemodule.h"
#include "filters/host/pngfile.h"
#include "filters/host/qtimage.h"

#include "common/bytesource.h"
#include "common/filebytes.h"
#include "common/inputfile.h"
#include "common/picturereader.h"
#include "common/qtpicture.h"
#include "common/text.h"

#include <QFile>
#include <QImageWriter>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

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

bool Refuse(const std::string &text, char *error, size_t errorSize)
{
    CopyOut(QByteArray::fromStdString(text), error, errorSize);
    return false;
}

// A reason that names the file ("x.gif is cut short") stands as it is.
std::string ReasonFor(const std::string &path, const std::string &reason)
{
    return reason.rfind(path + ' ', 0) == 0 ? reason : "cannot read the picture: " + reason;
}

} // namespace

FILTERHOST_MODULE_API bool FilterhostReadPicture(const char *path, Graphic *graphic, char *error, size_t errorSize)
{
    const std::string name = path;
    std::string reason;
    const int fd = mason::openInput(name, &reason, mason::StandardInput::Allowed);
    if (fd < 0)
        return Refuse(reason.rfind(name + ' ', 0) == 0 ? reason : "cannot open: " + reason, error, errorSize);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } const closer{fd};
    // The house's picture reader with the host's cap, 1 GiB of pixels: Qt's
    // own limit (256 MB) would refuse pictures the host takes.
    const uint64_t cap = qxhost::GetBitmapByteCap();
    mason::PictureLimits limits;
    limits.maxSide = std::numeric_limits<int>::max();
    limits.maxPixels = static_cast<int64_t>(std::min<uint64_t>(cap, uint64_t{1} << 40) * 8);
    limits.maxFileBytes = static_cast<int64_t>(std::min<uint64_t>(cap, uint64_t{1} << 40) + (1 << 20));
    limits.allocationLimitMiB = static_cast<int>(std::min<uint64_t>(cap >> 20, INT_MAX));
    const std::string tooLong = mason::concat("the file is larger than ", limits.maxFileBytes >> 20, " MiB");

    // A regular file is read where its bytes lie; anything else (standard
    // input) is read whole first, within the cap, and read the same way.
    struct stat st {};
    std::optional<mason::Bytes> whole;
    std::unique_ptr<mason::ByteSource> source;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        source = std::make_unique<mason::FileSource>(fd, static_cast<uint64_t>(st.st_size));
    } else {
        mason::Error problem;
        whole = mason::readAllBytes(fd, limits.maxFileBytes, &problem);
        if (!whole)
            return Refuse(ReasonFor(name,
                                    problem == mason::concat("the file is larger than ", limits.maxFileBytes, " bytes")
                                        ? tooLong
                                        : problem),
                          error, errorSize);
        source = std::make_unique<mason::MemorySource>(*whole);
    }

    // A PNG's rows go straight into the bitmap through libpng; the house's
    // reader takes what that leaves.
    std::string problem;
    switch (filterhost::ReadPngFrom(*source, name, *graphic, problem)) {
    case filterhost::PngRead::Read: return true;
    case filterhost::PngRead::Refused: return Refuse(problem, error, errorSize);
    case filterhost::PngRead::Other: break;
    }
    if (source->size() > static_cast<uint64_t>(limits.maxFileBytes))
        return Refuse(ReasonFor(name, tooLong), error, errorSize);
    // So do a BMP's, of the kinds filterhost reads itself and of every other
    // kind Qt's reader took.
    for (const mason::BmpScope scope : {mason::BmpScope::Host, mason::BmpScope::Pictures}) {
        switch (filterhost::ReadBmpFrom(*source, name, *graphic, problem, scope)) {
        case filterhost::BmpRead::Read: return true;
        case filterhost::BmpRead::Refused: return Refuse(problem, error, errorSize);
        case filterhost::BmpRead::Other: break;
        }
    }
    std::uint8_t head[16] = {};
    if (mason::isKnownPicture(mason::ByteView(head, source->read(0, head, sizeof head)))) {
        // GIF and JPEG (and a PNG libpng left) are decoded from memory.
        if (!whole) {
            whole.emplace(static_cast<size_t>(source->size()));
            if (source->read(0, whole->data(), whole->size()) != whole->size())
                return Refuse(ReasonFor(name, std::strerror(errno)), error, errorSize);
        }
        const mason::Picture picture = mason::decodePicture(*whole, name, limits);
        if (picture.fault != mason::PictureFault::None)
            return Refuse(ReasonFor(name, picture.error), error, errorSize);
        const Graphic result = filterhost::GraphicFromPicture(picture.image, picture.hasAlpha);
        if (result.IsNone())
            return Refuse(std::string("picture too large"), error, errorSize);
        *graphic = result;
        return true;
    }
    // Every other type Qt reads, by content or by the name's suffix: from
    // the file, or from the bytes standard input gave.
    const QString qtName = QString::fromLocal8Bit(path);
    const mason::QtPicture picture = whole
        ? mason::decodeQtPicture(QByteArray::fromRawData(reinterpret_cast<const char *>(whole->data()),
                                                         static_cast<qsizetype>(whole->size())),
                                 qtName, limits, true)
        : mason::loadQtPicture(qtName, limits, true);
    if (picture.fault != mason::PictureFault::None)
        return Refuse(picture.error.startsWith(qtName + QLatin1Char(' '))
                          ? picture.error
                          : QStringLiteral("cannot read the picture: ") + picture.error,
                      error, errorSize);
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
