#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mason {

// Reads a whole input file of at most `maxBytes` bytes (opened as
// openInput() opens it: anything but a regular file is refused without
// waiting). The bytes are read in steps and counted as they come, so that a
// small file costs little whatever the cap, and a file that grows while it
// is read is still refused past the cap. Needs only Qt's Core module.
std::optional<QByteArray> loadFileBytes(const QString &path, qint64 maxBytes, QString *error);

} // namespace mason
