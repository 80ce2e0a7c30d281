#pragma once

// Whole-file helpers for the tests; an unreadable file reads as empty.
#include "testsupport/filecontents.h"

#include "common/bytes.h"

#include <QByteArray>
#include <QString>

#include <string>

using testsupport::readAll;
using testsupport::writeAll;

// Bytes of the Qt-free libraries as a QByteArray, to compare with files read.
inline QByteArray qtBytes(mason::ByteView bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
inline QByteArray qtBytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// A QByteArray's bytes for the Qt-free libraries; valid while it lives.
inline mason::ByteView byteView(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}
