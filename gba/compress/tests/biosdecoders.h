#pragma once

// Decoders of the console's BIOS compression formats, written from the
// formats' description alone, to judge the encoders; and a greedy LZ77 to
// compare the optimal one with. Every decoder checks the whole stream: the
// header, every length against the bytes left, the padding (zeros up to a
// multiple of 4 and nothing after it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gbatest {

using Bytes = std::vector<std::uint8_t>;

/// How the LZ77 routine writes its output.
enum class Lz77Target {
    /// LZ77UnCompWram: byte by byte; a reference may start one byte back.
    Wram,
    /// LZ77UnCompVram: video memory takes 16-bit writes, so a byte reaches
    /// memory only with its pair; reading a byte not yet written is an error.
    Vram,
};

/// Unpacks an LZ77 stream (type 0x10). The console writes every block whole,
/// even past the declared size, so the output buffer has room for a whole last
/// block, and a stream whose last block ends anywhere but at the declared size
/// is an error. `used`, if given, receives the bytes the blocks take (header
/// included, padding not).
std::optional<Bytes> decodeLz77(std::span<const std::uint8_t> stream, Lz77Target target, std::string &error,
                                std::size_t *used = nullptr);
/// Unpacks an RLE stream (type 0x30); `used` as for decodeLz77.
std::optional<Bytes> decodeRle(std::span<const std::uint8_t> stream, std::string &error, std::size_t *used = nullptr);
/// Unpacks a Huffman stream (type 0x24 or 0x28).
std::optional<Bytes> decodeHuffman(std::span<const std::uint8_t> stream, std::string &error);
/// Unpacks a stream of any of these types, chosen by its header.
std::optional<Bytes> decodeAny(std::span<const std::uint8_t> stream, Lz77Target target, std::string &error);

/// LZ77 that takes at each position the longest reference (3 to 18 bytes, the
/// nearest on a tie) within 4096 bytes back and at least `minDistance` back, or
/// a literal when there is none: the usual converters' choice.
Bytes encodeGreedyLz77(std::span<const std::uint8_t> data, std::size_t minDistance);

} // namespace gbatest
