#pragma once

#include "qxbitmap.h"

#include <QImage>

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

}  // namespace filterhost
