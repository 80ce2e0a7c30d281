#pragma once

#include "filters/common/qxbitmap.h"

#include <QByteArray>
#include <QImage>

#include <functional>

namespace filterhost {

/// A host graphic from a Qt image: a 1-bit image stays 1-bit and an indexed
/// one 8-bit, both with their palette in file order; everything else becomes
/// 24 bits. An alpha channel (or transparent palette entries) becomes the mask,
/// set where alpha is below 128. An empty graphic when the picture is too large.
Graphic GraphicFromImage(const QImage &image);

/// A Qt image of the graphic: RGB888 for 24 bits, Indexed8 for palette
/// bitmaps (indexes beyond the palette show black), ARGB32 with alpha 0 where
/// the mask is set. A null image for an empty graphic.
QImage ImageFromGraphic(const Graphic &graphic);

/// Hands `use` a Qt image of the graphic and returns its answer (false for an
/// empty graphic). Without transparency the image shows the bitmap's own
/// pixels instead of a copy, so writing a picture as big as the byte cap does
/// not need that much memory again; `use` must only read the image.
bool UseImageOf(const Graphic &graphic, const std::function<bool(const QImage &)> &use);

/// Qt's BMP reader turns a 1-bit picture whose darker colour comes first into
/// one whose entries are swapped and whose bits are inverted. Given the start
/// of the BMP file (its headers and colour table), this puts the entries back
/// in the file's order and the bits with them. Other pictures stay as they are.
void RestoreBmpPaletteOrder(QImage &image, const QByteArray &fileStart);

} // namespace filterhost
