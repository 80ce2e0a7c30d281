#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace tilemason {

// The one place the programs write files. A regular file is replaced
// atomically: the bytes go to a temporary file in the same directory, which is
// flushed and checked before it takes the final name, so a failed save (a full
// disk included) leaves any previous file byte for byte as it was and no
// temporary file behind. A symbolic link keeps pointing where it did: its
// target is replaced. A character device or a FIFO is written directly. An
// existing file without any write permission is refused, not replaced.

// Writes bytes to path. On failure returns false and describes the reason in
// *error (if given).
bool saveBytes(const QString &path, const QByteArray &bytes, QString *error);

// Same for a picture in the given format ("BMP", "PNG", ...).
bool saveImage(const QString &path, const QImage &image, const char *format, QString *error);

// One file of a set written together.
struct FileBytes {
    QString path;
    QByteArray bytes;
};

// Writes several files so that none replaces its final name before all of them
// are complete on disk. On failure returns false with the reason in *error and
// the path that failed in *failedPath (either may be null).
bool saveAllBytes(const QList<FileBytes> &files, QString *error, QString *failedPath = nullptr);

} // namespace tilemason
