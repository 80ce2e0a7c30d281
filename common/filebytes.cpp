#include "filebytes.h"

#include "inputfile.h"

#include <QFile>

#include <algorithm>

namespace mason {

namespace {

std::nullopt_t failFileBytes(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> loadFileBytes(const QString &path, qint64 maxBytes, QString *error)
{
    std::string reason;
    const int fd = openInput(QFile::encodeName(path).toStdString(), reason);
    if (fd < 0)
        return failFileBytes(error, QString::fromLocal8Bit(reason.c_str()));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failFileBytes(error, file.errorString());
    const QString tooLarge = QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
    if (file.size() > maxBytes)
        return failFileBytes(error, tooLarge);
    // QIODevice::read(n) allocates n bytes at once, which for a large cap
    // would be paid by every small file.
    QByteArray bytes;
    while (bytes.size() <= maxBytes) {
        const QByteArray chunk = file.read(std::min<qint64>(qint64(1) << 20, maxBytes + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        return failFileBytes(error, file.errorString());
    if (bytes.size() > maxBytes)
        return failFileBytes(error, tooLarge);
    return bytes;
}

} // namespace mason
