#pragma once

#include "filters/common/qxexport.h"
#include "filters/common/qxtypes.h"

#include <cstddef>
#include <cstdint>

namespace qxhost {

/// Reduces a 24-bit picture to a palette of at most `maxColours` entries (1 to
/// 256) and one palette index per pixel.
///
/// `rgb` holds `height` rows of `width` red/green/blue triples, `rgbStride`
/// bytes apart; `indexes` receives `height` rows of `width` bytes,
/// `indexStride` bytes apart. `palette` is replaced. Bitmap::Convert calls
/// this only for pictures with more distinct colours than `maxColours` (it
/// builds exact palettes itself), but any picture is handled. Returns false,
/// leaving the outputs unspecified, when working memory cannot be had.
QXHOST_API bool QuantizeColours(const uint8_t *rgb, size_t width, size_t height, size_t rgbStride, unsigned maxColours,
                                BitmapPalette &palette, uint8_t *indexes, size_t indexStride);

} // namespace qxhost
