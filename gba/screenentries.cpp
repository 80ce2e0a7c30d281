/*
 * Checks map sizes and writes background map entries as bytes. Regular entries are written as
 * little-endian halfwords, either row-major or split into 32-by-32 screenblocks of 1024 entries.
 * Affine entries are single bytes and pass through unchanged.
 */
#include "gba/screenentries.h"

namespace gba {

bool fitsScreenblocks(int width, int height)
{
    return (width == 256 || width == 512) && (height == 256 || height == 512);
}

bool fitsAffine(int width, int height)
{
    return width == height && (width == 128 || width == 256 || width == 512 || width == 1024);
}

// Returns nothing when the entry count does not equal columns × rows, or when Screenblocks is
// chosen with a dimension that is not a multiple of 32. Example: with 64 columns, the entry at
// x=40, y=5 goes to block 1, at 1024 + 5×32 + 8 = 1192, which is bytes 2384 and 2385.
mason::Bytes encodeScreenEntries(const std::vector<std::uint16_t> &entries, int columns, int rows, Layout layout)
{
    if (columns <= 0 || rows <= 0
        || static_cast<std::int64_t>(columns) * rows != static_cast<std::int64_t>(entries.size()))
        return {};
    if (layout == Layout::Screenblocks && (columns % 32 != 0 || rows % 32 != 0))
        return {};
    mason::Bytes bytes(entries.size() * 2, 0);
    const int blocksAcross = columns / 32;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const std::uint16_t entry = entries[static_cast<std::size_t>(y) * static_cast<std::size_t>(columns)
                                                + static_cast<std::size_t>(x)];
            std::size_t at
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x);
            if (layout == Layout::Screenblocks)
                at = static_cast<std::size_t>((y / 32) * blocksAcross + x / 32) * 1024
                    + static_cast<std::size_t>((y % 32) * 32 + x % 32);
            // Low byte first: the entries are written little-endian.
            bytes[at * 2] = static_cast<std::uint8_t>(entry & 0xFF);
            bytes[at * 2 + 1] = static_cast<std::uint8_t>(entry >> 8);
        }
    }
    return bytes;
}

mason::Bytes encodeAffineEntries(const std::vector<std::uint8_t> &entries)
{
    return entries;
}

} // namespace gba
