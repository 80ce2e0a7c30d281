#pragma once
#include "common/error.h"

// The Game Boy Advance BIOS decompression formats, and the choice between
// them. Every stream starts with a 32-bit little-endian header: the format's
// type in the low byte, the decompressed size in the upper 24 bits; every
// stream is padded with zeros to a multiple of 4 bytes, since the console reads
// it in words and the next array starts on a word boundary.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gba {

/// The `--compress` words: `none`, `lz77`, `rle`, `huff4`, `huff8`, `auto`.
enum class Compression { None, Lz77, Rle, Huff4, Huff8, Auto };

/// The compression an option word names, or nothing for an unknown word.
std::optional<Compression> parseCompression(std::string_view word);
/// The option word of a compression (the inverse of parseCompression).
std::string_view formatCompression(Compression compression);

/// The largest input a stream can declare: its size field has 24 bits.
inline constexpr std::size_t MaxCompressedInput = (std::size_t(1) << 24) - 1;

/// The header types of the formats.
inline constexpr std::uint8_t Lz77Type = 0x10;
inline constexpr std::uint8_t Huff4Type = 0x24;
inline constexpr std::uint8_t Huff8Type = 0x28;
inline constexpr std::uint8_t RleType = 0x30;

/// An encoded array: the compression it uses (never Auto) and its bytes.
/// For None the bytes are the data as it is, without a header.
struct Encoded {
    Compression compression = Compression::None;
    std::vector<std::uint8_t> bytes;
};

/// Encodes `data` as `compression` asks; Auto picks the smallest of none,
/// LZ77 (safe for video memory), RLE and both Huffman forms, preferring the
/// earlier of that list on a tie, so that an encoding that does not shrink the
/// data is never picked over the data itself. Nothing, with `error`, for an
/// input larger than MaxCompressedInput (None accepts any size).
std::optional<Encoded> encodeAs(std::span<const std::uint8_t> data, Compression compression,
                                mason::Error *error = nullptr);
/// encodeAs(data, Compression::Auto).
std::optional<Encoded> encodeAuto(std::span<const std::uint8_t> data, mason::Error *error = nullptr);

namespace detail {
/// False, with `error` set, when `size` does not fit the header's size field.
bool checkInputSize(std::size_t size, mason::Error *error);
/// A stream started with its header: `type` and the 24-bit `size`.
std::vector<std::uint8_t> startStream(std::uint8_t type, std::size_t size);
/// Appends zeros to `stream` up to a multiple of 4 bytes.
void padStream(std::vector<std::uint8_t> &stream);
} // namespace detail

} // namespace gba
