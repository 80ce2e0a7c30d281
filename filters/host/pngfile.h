#pragma once

// PNG files read and written by the picture module through libpng, row by
// row into and out of the bitmap, so that a picture as big as the host's byte
// cap is held once. The chunk walk and libpng's limits are the house's own
// (common/pngscan.h), shared with the picture reader.

#include "common/bytesource.h"
#include "filters/common/qxbitmap.h"

#include <cstdint>
#include <string>

namespace filterhost {

/// What ReadPng made of a file.
enum class PngRead {
    /// The picture is in the graphic.
    Read,
    /// No PNG, or an interlaced one with an alpha channel (its passes need a
    /// buffer of another shape than the bitmap): Qt's reader takes those.
    Other,
    /// A PNG refused with `error` in one line.
    Refused,
};

/// Reads a PNG from `fd` (a regular file of `fileSize` bytes; `path` names it
/// in messages) row by row into a graphic, as Qt's reader and GraphicFromImage
/// made it: 1-bit palette and grey pictures stay 1-bit, other palette and grey
/// ones of fewer than 8 bits become 8-bit with their palette (or a grey ramp),
/// everything else 24 bits; 16-bit samples are scaled to 8. An alpha channel
/// or transparent palette entries give the mask, set where alpha is below 128.
/// Before anything is decompressed the chunk list is walked: a picture whose
/// pixels and mask would exceed the host's byte cap, a file whose chunks end
/// early ("PATH is cut short") and image data far beyond what the declared
/// size can need are refused. Text, colour profiles and unknown chunks are
/// skipped without being decompressed, and no other chunk may need more than
/// 1 MiB.
PngRead ReadPng(int fd, uint64_t fileSize, const std::string &path, Graphic &graphic, std::string &error);

/// The same from any source of bytes (standard input read whole, say).
PngRead ReadPngFrom(const mason::ByteSource &source, const std::string &path, Graphic &graphic, std::string &error);

/// Writes the graphic as a PNG to the open file `fd`: a 24-bit bitmap as RGB,
/// a palette bitmap with a palette of 1, 2, 4 or 8 bits (the entries up to the
/// highest index used, black beyond the bitmap's palette), a transparent
/// graphic as RGBA with alpha 0 where the mask is set. Deterministic: no time
/// or other varying chunk. False with `error` when the picture is empty or the
/// file cannot be written.
bool WritePng(const Graphic &graphic, int fd, std::string &error);

} // namespace filterhost
