#pragma once
#include "common/error.h"

// The BIOS Huffman format (header type 0x24 for 4-bit data, 0x28 for 8-bit
// data), unpacked on the console by HuffUnComp (SWI 0x13).
//
// After the header: a byte giving the tree table's size (its bytes, this one
// included, divided by 2, minus 1), then the table starting with the root
// node. An inner node's bits 0-5 are an offset: its children sit side by side
// at (its address & ~1) + offset * 2 + 2 and + 3; bit 7 says that child 0 is a
// data node, bit 6 that child 1 is; a data node holds the value. Then the
// codes in 32-bit little-endian words, most significant bit first, a 0 bit
// going to child 0. With 4-bit data each byte is two values, low nibble first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gba {

/// A Huffman stream of `data` with `bits` (4 or 8) per value, padded with
/// zeros to a multiple of 4. Nothing, with `error`, for another number of bits
/// or an input larger than the header can declare.
std::optional<std::vector<std::uint8_t>> encodeHuffman(std::span<const std::uint8_t> data, int bits,
                                                       mason::Error *error = nullptr);

namespace detail {
/// The tree table (size byte first, padded to a multiple of 4 bytes) of the
/// code that gives every one of `symbols` (2 to 256 distinct values) the same
/// length or one more: the fallback of encodeHuffman, exposed for its tests.
/// Empty if the layout did not fit the 6-bit offsets.
std::vector<std::uint8_t> balancedHuffmanTable(const std::vector<std::uint8_t> &symbols);
} // namespace detail

} // namespace gba
