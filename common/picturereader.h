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
    /// The most the decoded pixels may take, in MiB, counted as Qt's images
    /// of the picture's kind count them (one bit a pixel for one-bit pictures,
    /// a byte for palette and grey ones, four bytes for the rest, rows padded
    /// to four bytes); 0: no cap beyond the pixels'.
    int allocationLimitMiB = 0;
};

/// Which side a failed read is on: the file could not be read at all, or
/// its bytes are no picture the reader takes.
enum class PictureFault { None, File, Format };

/// A decoded picture, or one line that says why there is none.
struct Picture {
    Image image;
    /// Whether the file stores transparency: an alpha channel, a transparent
    /// colour or palette entries that are not opaque (the pixels may all be
    /// opaque still). Without it every pixel is opaque.
    bool hasAlpha = false;
    /// An Indexed8 picture the file stores at one bit a pixel (a 1-bit BMP, a
    /// 1-bit palette PNG or grey one without a transparent level), which Qt
    /// read as a one-bit image.
    bool oneBit = false;
    PictureFault fault = PictureFault::None;
    Error error;
};

/// Reads the PNG, BMP, GIF or JPEG picture at PATH (told apart by their
/// first bytes): opened without waiting (a FIFO or a device is refused with
/// "PATH is not a regular file"; standard input only where allowed),
/// checked against the limits before any pixel is decoded, and refused with
/// "PATH is cut short" when its data ends before the picture does.
///
/// The pixels and colours are those Qt's reader gave for the same file, so
/// that every conversion stays as it was: pictures stored with a palette (PNG
/// of 1, 2, 4 or 8 bits, 1-bit grey PNG, BMP of 1, 4 or 8 bits) come out
/// Indexed8 with their colour table (transparent PNG entries with alpha 0; a
/// one-bit BMP whose darker colour comes first has its two entries swapped
/// and its indices with them), everything else Argb32; GIF and JPEG are
/// Argb32. The colour table covers every index the pixels use: indices past
/// a PNG's palette read as opaque black, those past a BMP's table as
/// transparent black (and the second entry of a one-bit BMP with one colour
/// as white), as Qt's conversions read them. A GIF gives its first frame on
/// its logical screen.
Picture loadPicture(const std::string &path, const PictureLimits &limits,
                    StandardInput standardInput = StandardInput::Refused);

/// The same for bytes already in memory; NAME stands for them in messages.
Picture decodePicture(ByteView bytes, const std::string &name, const PictureLimits &limits);

/// Whether the bytes start as one of the four formats does.
bool isKnownPicture(ByteView firstBytes);

} // namespace mason
