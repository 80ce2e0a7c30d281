#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "inputfile.h"

class QFile;
class QIODevice;

namespace mason {

/// What one caller of the picture reader takes. Every decoder of the house
/// reads through loadPicture() or decodePicture() with its own caps, so that
/// no picture costs more than its size can need.
struct PictureLimits {
    /// The widest and tallest picture taken.
    int maxSide = 16384;
    /// The most pixels in all.
    qint64 maxPixels = qint64(1) << 25;
    /// The largest file; a BMP of the largest picture should fit within it.
    qint64 maxFileBytes = qint64(256) << 20;
    /// Qt's cap on what one decode may allocate, in MiB (0: Qt's own).
    int allocationLimitMiB = 0;
    /// Besides PNG, BMP, GIF and JPEG (told apart by their first bytes),
    /// whatever else Qt's reader knows, by content or by the name's suffix.
    bool otherFormats = false;
};

/// Which side a failed read is on: the file could not be read at all, or
/// its bytes are no picture the reader takes.
enum class PictureFault { None, File, Format };

/// A decoded picture, or one line that says why there is none.
struct Picture {
    QImage image;
    PictureFault fault = PictureFault::None;
    QString error;
};

/// Reads the picture at PATH: opened without waiting (a FIFO or a device is
/// refused with "PATH is not a regular file"), checked against the limits
/// before any pixel is decoded, and refused with "PATH is cut short" when
/// its data ends before the picture does.
Picture loadPicture(const QString &path, const PictureLimits &limits);

/// The same for bytes already in memory; NAME stands for them in messages.
Picture decodePicture(const QByteArray &bytes, const QString &name, const PictureLimits &limits);

/// The same for what DEVICE holds from its current position (a file opened
/// with openInputFile(), say); NAME stands for it in messages.
Picture decodePicture(QIODevice &device, const QString &name, const PictureLimits &limits);

/// Opens PATH for reading as loadPicture() does, for the other file inputs:
/// false with `error` ("PATH is not a regular file", or the system's reason)
/// when it is not a regular file that can be read.
bool openInputFile(QFile &file, const QString &path, QString *error,
                   StandardInput standardInput = StandardInput::Refused);

} // namespace mason
