#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tilemason {

// Writes bytes to path through a temporary file that replaces the target only
// once everything is written, so a failed save leaves any previous file intact.
// On failure returns false and describes the reason in *error (if given).
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error);

// Same for a picture in the given format ("BMP", "PNG", ...).
bool saveImage(const QString &path, const QImage &image, const char *format, QString *error);

} // namespace tilemason
