#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

/// A whole file's bytes; an unreadable file reads as empty.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes a whole file; false when it could not be opened or written in full.
[[nodiscard]] inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
