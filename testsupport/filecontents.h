#pragma once

#include "common/bytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fstream>
#include <iterator>
#include <string>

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

/// The bytes of a QByteArray as the house's libraries take them (valid while
/// the array lives and is not changed).
inline mason::ByteView viewOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

/// A copy of a QByteArray's bytes.
inline mason::Bytes bytesOf(const QByteArray &bytes)
{
    const mason::ByteView view = viewOf(bytes);
    return mason::Bytes(view.begin(), view.end());
}

/// The house's bytes as a QByteArray.
inline QByteArray byteArrayOf(mason::ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

/// A whole file's bytes, by the path the house's libraries take; an
/// unreadable file reads as empty.
inline mason::Bytes readFileBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return mason::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// Writes a whole file by such a path; false when it could not be written in full.
[[nodiscard]] inline bool writeFileBytes(const std::string &path, mason::ByteView bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

} // namespace testsupport
