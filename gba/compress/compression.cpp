/*
 * Maps the option words to Compression values and back through one table, and sends each request
 * to the LZ77, RLE or Huffman encoder. encodeAs handles one concrete format and tags the encoder's
 * bytes with the format used. Auto goes through encodeAuto, which encodes the data in every
 * concrete format and keeps the shortest result. None copies the data unchanged, with no header
 * and no size check.
 */
#include "gba/compress/compression.h"

#include "gba/compress/huffman.h"
#include "gba/compress/lz77.h"
#include "gba/compress/rle.h"

#include <array>
#include <utility>

namespace gba {

namespace {

// Both lookups walk this table from the front, and each value and each word appears in it once.
constexpr std::array<std::pair<Compression, std::string_view>, 6> Words{{
    {Compression::None, "none"},
    {Compression::Lz77, "lz77"},
    {Compression::Rle, "rle"},
    {Compression::Huff4, "huff4"},
    {Compression::Huff8, "huff8"},
    {Compression::Auto, "auto"},
}};

} // namespace

std::optional<Compression> parseCompression(std::string_view word)
{
    for (const auto &[compression, name] : Words) {
        if (name == word)
            return compression;
    }
    return std::nullopt;
}

std::string_view formatCompression(Compression compression)
{
    for (const auto &[value, name] : Words) {
        if (value == compression)
            return name;
    }
    // The empty view is returned only for a value that is not in Words, such as an out-of-range
    // cast.
    return {};
}

namespace detail {

bool checkInputSize(std::size_t size, mason::Error *error)
{
    // An example: 16777215 bytes passes, and 16777216 bytes fails with the limit named in the
    // message.
    if (size <= MaxCompressedInput)
        return true;
    mason::fail(error,
                "data of " + std::to_string(size) + " bytes is too large to compress (the limit is "
                    + std::to_string(MaxCompressedInput) + " bytes)");
    return false;
}

std::vector<std::uint8_t> startStream(std::uint8_t type, std::size_t size)
{
    // The size is written little-endian in three bytes, so Lz77Type with size 0x012345 gives 10 45
    // 23 01. Bits above 24 are dropped, which is why callers run checkInputSize first.
    return {type, std::uint8_t(size & 0xFF), std::uint8_t((size >> 8) & 0xFF), std::uint8_t((size >> 16) & 0xFF)};
}

void padStream(std::vector<std::uint8_t> &stream)
{
    // An example: a 4-byte header plus 9 bytes of blocks (13 bytes) gets 3 zeros and becomes 16
    // bytes.
    while (stream.size() % 4 != 0)
        stream.push_back(0);
}

} // namespace detail

std::optional<Encoded> encodeAs(std::span<const std::uint8_t> data, Compression compression, mason::Error *error)
{
    std::optional<std::vector<std::uint8_t>> bytes;
    switch (compression) {
    case Compression::None: return Encoded{Compression::None, std::vector<std::uint8_t>(data.begin(), data.end())};
    case Compression::Lz77: bytes = encodeLz77(data, {.vramSafe = true}, error); break;
    case Compression::Rle: bytes = encodeRle(data, error); break;
    case Compression::Huff4: bytes = encodeHuffman(data, 4, error); break;
    case Compression::Huff8: bytes = encodeHuffman(data, 8, error); break;
    case Compression::Auto: return encodeAuto(data, error);
    }
    // A failed encoder leaves bytes empty and has already reported through `error`.
    if (!bytes)
        return std::nullopt;
    return Encoded{compression, std::move(*bytes)};
}

std::optional<Encoded> encodeAuto(std::span<const std::uint8_t> data, mason::Error *error)
{
    // The size is checked once here, because the None candidate would accept any size.
    if (!detail::checkInputSize(data.size(), error))
        return std::nullopt;
    std::optional<Encoded> best;
    for (Compression compression :
         {Compression::None, Compression::Lz77, Compression::Rle, Compression::Huff4, Compression::Huff8}) {
        std::optional<Encoded> candidate = encodeAs(data, compression, error);
        // Any failing candidate aborts the whole choice instead of being skipped.
        if (!candidate)
            return std::nullopt;
        // The strict comparison keeps the earlier format on a tie, and None comes first. So 10
        // bytes of data against a 10-byte or 12-byte stream stays None.
        if (!best || candidate->bytes.size() < best->bytes.size())
            best = std::move(candidate);
    }
    return best;
}

} // namespace gba
