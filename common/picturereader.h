#pragma once
#include "common/bytes.h"
#include "common/error.h"
#include "common/image.h"
#include "common/inputfile.h"

#include <cstdint>
#include <string>

namespace mason {

/// What one caller of the picture reader takes. Every decoder of the house
/// reads through loadPicture() or decodePicture() with its own caps, so that
/// no picture costs more than its size can need.
struct PictureLimits {
    /// The widest and tallest picture taken.
    int maxSide = 16384;
    /// The most pixels in all.
    std::int64_t maxPixels = std::int64_t(1) << 25;
    /// The largest file; a BMP of the largest picture should fit within it.
    std::int64_t maxFileBytes = std::int64_t(256) << 20;
};

/// Which side a failed read is on: the file could not be read at all, or
/// its bytes are no picture the reader takes.
enum class PictureFault { None, File, Format };

/// A decoded picture, or one line that says why there is none.
struct Picture {
    Image image;
    PictureFault fault = PictureFault::None;
    Error error;
};

/// Reads the PNG, BMP, GIF or JPEG picture at PATH (told apart by their
/// first bytes): opened without waiting (a FIFO or a device is refused with
/// "PATH is not a regular file"; standard input only where allowed),
/// checked against the limits before any pixel is decoded, and refused with
/// "PATH is cut short" when its data ends before the picture does.
///
/// Pictures stored with a palette (PNG and BMP of 1, 2, 4 or 8 bits, GIF)
/// come out Indexed8 with their colour table in file order (transparent
/// entries with alpha 0), everything else Argb32. A GIF gives its first frame.
Picture loadPicture(const std::string &path, const PictureLimits &limits,
                    StandardInput standardInput = StandardInput::Refused);

/// The same for bytes already in memory; NAME stands for them in messages.
Picture decodePicture(ByteView bytes, const std::string &name, const PictureLimits &limits);

/// Whether the bytes start as one of the four formats does.
bool isKnownPicture(ByteView firstBytes);

} // namespace mason
