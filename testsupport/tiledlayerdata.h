/*
 * Builds Tiled layer payloads for tests. littleEndianGids turns global tile ids into four bytes
 * each, and packed compresses those bytes with zlib, gzip or zstd. Both return LayerBytes, which
 * convert to QByteArray for tests that write their files with Qt.
 */
#pragma once

#include "common/bytes.h"

#include <QByteArray>

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <vector>

// Layer data as Tiled writes it, made here with zlib and libzstd so that each
// test shows its own bytes.
namespace testsupport {

enum class Packing { Zlib, Gzip, Zstd };

// Bytes that the tests which build their files with Qt take as a QByteArray.
struct LayerBytes : mason::Bytes {
    LayerBytes() = default;
    explicit LayerBytes(mason::Bytes bytes) : mason::Bytes(std::move(bytes)) {}
    operator QByteArray() const { return QByteArray(reinterpret_cast<const char *>(data()), qsizetype(size())); }
};

inline LayerBytes littleEndianGids(const std::vector<std::uint32_t> &gids)
{
    LayerBytes bytes;
    for (const std::uint32_t gid : gids) {
        // Lowest byte first: 0x01020304 gives 04 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>((gid >> shift) & 0xFF));
    }
    return bytes;
}

inline LayerBytes packed(mason::ByteView raw, Packing packing)
{
    mason::Bytes out;
    if (packing == Packing::Zstd) {
        out.resize(ZSTD_compressBound(raw.size()));
        const std::size_t size = ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3);
        // A zstd error gives empty output rather than a partial buffer; 3 is the compression level
        // passed.
        out.resize(ZSTD_isError(size) ? 0 : size);
        return LayerBytes(std::move(out));
    }
    z_stream stream{};
    // Window bits 15 give a zlib header and trailer; adding 16 makes deflate write a gzip wrapper
    // instead.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, packing == Packing::Gzip ? 16 + 15 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    // Only one Z_FINISH call is made, so the buffer must hold the whole stream; the extra 32 bytes
    // allow for the gzip wrapper.
    out.resize(deflateBound(&stream, static_cast<uLong>(raw.size())) + 32);
    stream.next_in = const_cast<Bytef *>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return LayerBytes(std::move(out));
}

inline LayerBytes packed(const LayerBytes &raw, Packing packing)
{
    return packed(mason::ByteView(raw), packing);
}

inline QByteArray packed(const QByteArray &raw, Packing packing)
{
    return packed(
        mason::ByteView(reinterpret_cast<const std::uint8_t *>(raw.constData()), static_cast<std::size_t>(raw.size())),
        packing);
}

} // namespace testsupport
