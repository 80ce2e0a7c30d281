#pragma once
// The bridge between the house's Qt-free pictures and Qt's images, for the
// code that draws with Qt (the editors, the console tools): conversions both
// ways, Qt's encoders for writing, and a loader that also takes the other
// formats Qt reads.
#include "common/error.h"
#include "common/image.h"
#include "common/inputfile.h"
#include "common/picturereader.h"

#include <QImage>
#include <QString>

#include <string>

class QFile;

namespace mason {

/// An Indexed8 picture as QImage::Format_Indexed8 with its colour table, an
/// Argb32 one as QImage::Format_ARGB32.
QImage toQImage(const Image &image);

/// A decoded picture as a QImage of the shape Qt's readers gave it: as
/// toQImage(), except that a one-bit picture becomes QImage::Format_Mono
/// with the same colour table, and an Argb32 picture without transparency
/// QImage::Format_RGB32. A null image for a failed read.
QImage toQImage(const Picture &picture);

/// A QImage with a colour table (Indexed8, Mono, MonoLSB) as Indexed8 (a
/// one-bit image's table widened as Qt widens it), anything else as Argb32
/// (not premultiplied). A null Image for a null QImage.
Image fromQImage(const QImage &image);

/// Encodes the image with Qt's writer for `format` ("BMP", "PNG", ...) and
/// writes it through saveBytes(): false with "there is no picture to save",
/// "the picture could not be encoded" or the file's reason.
bool saveImage(const std::string &path, const QImage &image, const char *format, Error *error);

/// A picture read for the editors, or one line that says why there is none.
struct QtPicture {
    QImage image;
    PictureFault fault = PictureFault::None;
    QString error;
};

/// Reads the picture at PATH: PNG, BMP, GIF and JPEG through the house's
/// reader (see loadPicture(); the image as toQImage(const Picture &) makes
/// it). With `otherFormats`, a file of none of those four is read by Qt's
/// reader (by content or by the name's suffix) under the same limits, its
/// allocation cap given to Qt; its warnings do not reach standard error, and
/// its last one is the reason when it fails.
QtPicture loadQtPicture(const QString &path, const PictureLimits &limits, bool otherFormats = false);

/// The same for bytes already in memory; NAME stands for them in messages
/// (and its suffix may tell Qt's reader the type).
QtPicture decodeQtPicture(const QByteArray &bytes, const QString &name, const PictureLimits &limits,
                          bool otherFormats = false);

/// Opens PATH for reading as loadPicture() does, for the other file inputs:
/// false with `error` ("PATH is not a regular file", or the system's reason)
/// when it is not a regular file that can be read.
bool openInputFile(QFile &file, const QString &path, Error *error,
                   StandardInput standardInput = StandardInput::Refused);

} // namespace mason
