#pragma once

// The house picture reader's pictures as host graphics, without Qt: what the
// picture module makes of a GIF, a JPEG, and a PNG its own reader leaves.

#include "common/image.h"
#include "filters/common/qxbitmap.h"

namespace filterhost {

/// A host graphic of a decoded picture, as the module made one of Qt's image
/// of it: an indexed picture becomes 8-bit with its colour table (at most
/// 256 entries), any other 24 bits; with `hasAlpha` the mask is set where
/// alpha is below 128. An empty graphic when the pixels and the mask would
/// exceed the host's byte cap.
Graphic GraphicFromPicture(const mason::Image &image, bool hasAlpha);

} // namespace filterhost
