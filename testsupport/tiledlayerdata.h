#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <vector>

// Layer data as Tiled writes it, made here with zlib and libzstd so that each
// test shows its own bytes.
namespace testsupport {

enum class Packing { Zlib, Gzip, Zstd };

inline QByteArray littleEndianGids(const std::vector<std::uint32_t> &gids)
{
    QByteArray bytes;
    for (const std::uint32_t gid : gids) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>((gid >> shift) & 0xFF));
    }
    return bytes;
}

inline QByteArray packed(const QByteArray &raw, Packing packing)
{
    if (packing == Packing::Zstd) {
        QByteArray out(static_cast<qsizetype>(ZSTD_compressBound(static_cast<std::size_t>(raw.size()))), '\0');
        const std::size_t size = ZSTD_compress(out.data(), static_cast<std::size_t>(out.size()), raw.constData(),
                                               static_cast<std::size_t>(raw.size()), 3);
        out.resize(ZSTD_isError(size) ? 0 : static_cast<qsizetype>(size));
        return out;
    }
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, packing == Packing::Gzip ? 16 + 15 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(raw.size())) + 32), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace testsupport
