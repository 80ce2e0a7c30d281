#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mason {

// The one place the Qt programs write files, over AtomicFile: a regular file is
// replaced atomically (a temporary file in the same directory, written and
// checked before it takes the final name, with the owner, group and mode of the
// file it replaces), so a failed save (a full disk included) leaves any
// previous file byte for byte as it was and no temporary file behind. A
// symbolic link keeps pointing where it did: its target is replaced. "-",
// a character device, a FIFO or a socket is written directly. An existing file
// without any write permission, a directory, a block device or a symbolic-link
// loop is refused (see decideOutput).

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

// Checks, before anything is written, that no output is one of the inputs or
// another output (see samefile.h): the message for the user, or nothing.
std::optional<QString> findOutputClash(const QStringList &inputs, const QStringList &outputs);

} // namespace mason
