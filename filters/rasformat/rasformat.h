#pragma once

// The Sun raster (RAS) file format in one place: the header, how it is read
// and which headers a reader accepts. Used by rasread, raswrite and the host's
// diagnostics, so that they agree on every check and its wording.

#include "filters/common/qxbitmap.h"
#include "filters/common/qxstream.h"

#include <cstdint>
#include <string>

namespace ras {

/// The first four bytes of every RAS file (big-endian).
inline constexpr uint32_t kMagic = 0x59A66A95;
/// Bytes of the header: the magic number and seven 32-bit fields.
inline constexpr uint32_t kHeaderBytes = 32;
/// Where the length field sits, from the start of the header.
inline constexpr uint32_t kLengthFieldOffset = 16;

/// Values of the type field.
inline constexpr uint32_t kTypeOld = 0;
inline constexpr uint32_t kTypeStandard = 1;
inline constexpr uint32_t kTypeRunLength = 2;
inline constexpr uint32_t kTypeRgb = 3;

/// Values of the colour map type field.
inline constexpr uint32_t kMapNone = 0;
inline constexpr uint32_t kMapRgb = 1;
inline constexpr uint32_t kMapRaw = 2;

/// The header's fields, all big-endian 32-bit values in the file.
struct Header {
    uint32_t magic = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t length = 0;
    uint32_t type = 0;
    uint32_t mapType = 0;
    uint32_t mapLength = 0;
    /// False when the data ended before all eight fields were read.
    bool complete = false;
};

/// Reads the header at the stream's position and leaves the stream
/// big-endian. A header cut short reads as zeros and is marked incomplete.
inline Header ReadHeader(QxStream &stream)
{
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    uint8_t bytes[kHeaderBytes];
    Header h;
    h.complete = stream.Read(bytes, kHeaderBytes) == kHeaderBytes;
    uint32_t *fields[] = {&h.magic, &h.width, &h.height, &h.depth, &h.length, &h.type, &h.mapType, &h.mapLength};
    const uint8_t *p = bytes;
    for (uint32_t *field : fields) {
        *field = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        p += 4;
    }
    return h;
}

/// Bits per pixel of the bitmap a depth is read into: 1, 8 or 24 (32-bit
/// pixels drop their pad byte); 0 for a depth no reader accepts.
inline uint16_t BitmapBitCount(uint32_t depth)
{
    switch (depth) {
    case 1:
    case 8:
    case 24: return static_cast<uint16_t>(depth);
    case 32: return 24;
    default: return 0;
    }
}

/// Why a header cannot be read, in a short phrase for the user ("not a RAS
/// file", "unsupported depth 16", "picture too large (70000 x 70000)"); empty
/// for a header the reader accepts. The checks run in the reader's order, and
/// the size check is the host's bitmap byte cap.
inline std::string HeaderProblem(const Header &h)
{
    if (h.magic != kMagic)
        return "not a RAS file";
    if (!h.complete)
        return "truncated header";
    if (h.width == 0 || h.height == 0)
        return "zero width or height";
    const uint16_t bitCount = BitmapBitCount(h.depth);
    if (bitCount == 0)
        return "unsupported depth " + std::to_string(h.depth);
    if (h.type > kTypeRgb)
        return "unknown type " + std::to_string(h.type);
    uint64_t bytes = 0;
    if (!qxhost::BitmapStoreBytes(h.width, h.height, bitCount, bytes) || bytes > qxhost::GetBitmapByteCap())
        return "picture too large (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")";
    if (h.depth <= 8) {
        if (h.mapType > kMapRaw)
            return "unknown colour map type " + std::to_string(h.mapType);
        if (h.mapType == kMapRgb) {
            const uint32_t n = h.mapLength / 3;
            if (n < 2 || n > (1u << h.depth) || n * 3 != h.mapLength)
                return "bad colour map length " + std::to_string(h.mapLength) + " for depth " + std::to_string(h.depth);
        }
    }
    return std::string();
}

} // namespace ras
