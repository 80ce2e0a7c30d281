#pragma once

#include "common/bytes.h"
#include "common/image.h"

namespace mason {

// The files mason writes pictures as, byte for byte as the editors' pictures
// have always been written: 8-bit RGB (RGBA when a pixel is not opaque)
// without interlacing, libpng's default filters and compression, and a
// resolution of 100 dots an inch (3937 a metre); BMP as 24-bit BI_RGB rows
// from the bottom up at the same resolution, which drops any alpha.
Bytes encodePng(const Image &image);
Bytes encodeBmp(const Image &image);

} // namespace mason
