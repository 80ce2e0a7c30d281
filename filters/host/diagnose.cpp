#include "diagnose.h"

#include "qxbitmap.h"
#include "qxstream.h"

namespace filterhost {

std::string DiagnoseRasFile(const std::string& path) {
    QxFileStream stream(path, QxFileStream::Mode::Read);
    if (!stream.IsOpen()) return "cannot open";
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    uint32_t magic = 0, width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0, mapLength = 0;
    stream >> magic;
    if (magic != 0x59A66A95) return "not a RAS file";
    stream >> width >> height >> depth >> length >> type >> mapType >> mapLength;
    if (stream.IsEof()) return "truncated header";
    if (width == 0 || height == 0) return "zero width or height";
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return "unsupported depth " + std::to_string(depth);
    if (type > 3) return "unknown type " + std::to_string(type);
    uint64_t bytes = 0;
    if (!qxhost::BitmapStoreBytes(width, height, depth >= 24 ? 24 : 8, bytes) || bytes > qxhost::GetBitmapByteCap())
        return "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    if (depth <= 8) {
        if (mapType > 2) return "unknown colour map type " + std::to_string(mapType);
        if (mapType == 1) {
            const uint32_t n = mapLength / 3;
            if (n < 2 || n > (1u << depth) || n * 3 != mapLength)
                return "bad colour map length " + std::to_string(mapLength) + " for depth " + std::to_string(depth);
        }
    }
    return "out of memory";
}

}  // namespace filterhost
