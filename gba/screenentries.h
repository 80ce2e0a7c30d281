#pragma once

#include "common/bytes.h"

#include <cstdint>
#include <vector>

namespace gba {

// How a regular background's screen entries are laid out in memory.
enum class Layout {
    Screenblocks, // 32 x 32-entry blocks, left to right, then top to bottom
    Flat,         // one row-major array of any size
};

// A regular background's screen entry: bits 0-9 tile index, bit 10
// horizontal flip, bit 11 vertical flip, bits 12-15 palette bank. The caller
// keeps tile and bank in range.
constexpr std::uint16_t screenEntry(int tile, bool hflip, bool vflip, int bank)
{
    return static_cast<std::uint16_t>((tile & 0x3FF) | (hflip ? 0x400 : 0) | (vflip ? 0x800 : 0)
                                      | ((bank & 0xF) << 12));
}

// The sizes, in pixels, that the console shows as a regular background:
// 256 or 512 a side.
bool fitsScreenblocks(int width, int height);

// The sizes of an affine background: square, 128, 256, 512 or 1024 pixels.
bool fitsAffine(int width, int height);

// The entries of a `columns` x `rows` map (row-major) as little-endian bytes.
// In screenblock order entry (x, y) is at block (y / 32) * (columns / 32) +
// x / 32, offset (y % 32) * 32 + x % 32; the sides must be multiples of 32.
// Nothing (no bytes) when the entries do not match the size or the layout.
mason::Bytes encodeScreenEntries(const std::vector<std::uint16_t> &entries, int columns, int rows, Layout layout);

// An affine map: one byte (a tile index) an entry, row-major.
mason::Bytes encodeAffineEntries(const std::vector<std::uint8_t> &entries);

} // namespace gba
