#pragma once

// BMP files read and written by the host itself, row by row, so that a
// conversion holds the picture once: the rows of the file go straight into
// the bitmap and out of it. Reading goes through the house's one BMP decoder
// (common/bmpreader.h); the code handles bytes only (BMP is little-endian on
// every machine) and needs no Qt.

#include "common/bmpreader.h"
#include "common/bytesource.h"
#include "filters/common/qxbitmap.h"

#include <cstdint>
#include <string>

namespace mason {
class AtomicFile;
}

namespace filterhost {

/// What ReadBmp made of a file.
enum class BmpRead {
    /// The picture is in the graphic.
    Read,
    /// No BMP, or a kind this reader leaves to the picture module (16 bits a
    /// pixel, other channel masks, embedded JPEG or PNG, OS/2 headers).
    Other,
    /// A BMP this reader takes but cannot read: `error` says why in one line.
    Refused,
};

/// Reads a BMP from `fd` (a regular file of `fileSize` bytes; `path` names it
/// in messages): uncompressed 1, 4, 8, 24 and 32 bits, 8- and 4-bit run-length
/// encoding, bottom-up or top-down rows. A 1-bit picture stays 1-bit and a 4-
/// or 8-bit one becomes 8-bit, both with the colour table in file order; 24
/// and 32 bits become 24. A 32-bit picture whose header names an alpha channel
/// gets the mask, set where alpha is below 128. Every size and offset is
/// checked before use; a picture whose pixels (and mask) would exceed the
/// host's byte cap is refused before anything is allocated, one whose data
/// ends early is refused as cut short.
BmpRead ReadBmp(int fd, uint64_t fileSize, const std::string &path, Graphic &graphic, std::string &error);

/// The same from any source of bytes (standard input read whole, say), for
/// the kinds of `scope`: BmpScope::Host as ReadBmp() above, BmpScope::Pictures
/// for the picture module, which reads every kind Qt's reader took as it read
/// them through Qt before (1 bit stays 1 bit with its table in file order, 4
/// and 8 bits become 8, the rest 24 with the mask where the header names
/// alpha); Other then only for a file that is no BMP.
BmpRead ReadBmpFrom(const mason::ByteSource &source, const std::string &path, Graphic &graphic, std::string &error,
                    mason::BmpScope scope);
/// Writes the graphic as a BMP with a 40-byte header, as Qt's writer did: a
/// 1-bit bitmap at 1 bit, other palette bitmaps at 4 bits when their colour
/// table (up to the highest index used) has at most 16 entries, else at 8,
/// 24 bits for the rest. A transparent graphic is written at 24 bits without
/// its mask (BMP files keep no transparency for the readers that matter).
/// False with `error` when the picture is empty, too large for the format or
/// the file cannot be written.
bool WriteBmp(const Graphic &graphic, mason::AtomicFile &file, std::string &error);

} // namespace filterhost
