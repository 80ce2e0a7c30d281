#pragma once

#include "qxbitmap.h"

#include <QImage>
#include <QString>

namespace filterhost {

/// A host graphic from a Qt image: a 1-bit image stays 1-bit and an indexed
/// one 8-bit, both with their palette in file order; everything else becomes
/// 24 bits. An alpha channel (or transparent palette entries) becomes the mask,
/// set where alpha is below 128. An empty graphic when the picture is too large.
Graphic GraphicFromImage(const QImage& image);

/// A Qt image of the graphic: RGB888 for 24 bits, Indexed8 for palette
/// bitmaps (indexes beyond the palette show black), ARGB32 with alpha 0 where
/// the mask is set. A null image for an empty graphic.
QImage ImageFromGraphic(const Graphic& graphic);

/// Reads a picture file: binary PPM with 8-bit samples directly, everything
/// else through Qt's picture reader. On failure returns false with `error`.
bool ReadPictureFile(const QString& path, Graphic& graphic, QString& error);

/// True when the file name's extension is one WritePictureFile can write.
bool IsWritablePictureType(const QString& path);

/// Writes the graphic by the file name's extension: .ppm as binary P6, other
/// types through Qt's picture writer. The file is replaced atomically: on
/// failure an existing file stays as it was and no partial file is left.
bool WritePictureFile(const Graphic& graphic, const QString& path, QString& error);

/// The file name's extension in lower case, without the dot.
QString Extension(const QString& path);

}  // namespace filterhost
