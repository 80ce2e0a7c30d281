#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "gba/compress/compression.h"
#include "gba/dedup.h"
#include "gba/tiles.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gba {

// Tiles as the console reads them: at 4bpp 32 bytes a tile, four a row, the
// low nibble the left pixel of each pair; at 8bpp 64 bytes, one a pixel.
mason::Bytes encodeTiles(const std::vector<IndexedTile> &tiles, int bpp);

// Palette entries as little-endian 16-bit words, red in bits 0-4.
mason::Bytes encodePalette(const std::vector<Colour> &colours);

// 16-bit values (object attributes, frame tables) as little-endian bytes.
mason::Bytes encodeHalfwords(const std::vector<std::uint16_t> &values);

// `text` (UTF-8) made into a C identifier: every character that may not
// appear in one becomes '_', and a leading digit (or nothing at all) gets a
// '_' before it. A character is a UTF-16 unit, so one past U+FFFF becomes
// "__"; a byte that starts no valid UTF-8 sequence becomes one '_', and a
// byte order mark at the start is dropped.
std::string cIdentifier(std::string_view text);

// One array of the output: its symbol, the size of its elements in bytes (1,
// 2 or 4; the bytes are read as little-endian elements) and its bytes.
struct DataArray {
    std::string symbol;
    int elementBytes = 1;
    mason::Bytes bytes;
};

// An array's bytes as `compression` encodes them (Auto: the smallest form,
// the bytes as they are included), with the compression used. A compressed
// stream is a whole number of words, so that the C and assembler outputs
// write it as 32-bit elements. Nothing, with `error`, for data larger than a
// stream's 24-bit size field.
struct ArrayBytes {
    Compression compression = Compression::None;
    mason::Bytes bytes;
};
std::optional<ArrayBytes> compressArray(mason::ByteView raw, Compression compression, mason::Error *error);

// What the first line of each source says wrote it: "Game Boy Advance
// <origin>."
inline constexpr std::string_view BackgroundOrigin = "background data written by mason gba-bg";

// The C source: `#include "header"` and a const array a DataArray, aligned to
// four bytes.
std::string formatCSource(std::string_view headerName, const std::vector<DataArray> &arrays,
                          std::string_view origin = BackgroundOrigin);

// Assembler source for GNU as: read-only data, each array aligned to four
// bytes and global.
std::string formatAsmSource(const std::vector<DataArray> &arrays, std::string_view origin = BackgroundOrigin);

// The header both declare: the byte size of each array as a constant
// (SYMBOL_size) and its extern declaration, inside an include guard.
std::string formatHeader(std::string_view guard, const std::vector<DataArray> &arrays,
                         std::string_view origin = BackgroundOrigin);

// A Make rule: every target depends on every prerequisite; each prerequisite
// also gets an empty rule of its own, so that a deleted input makes Make run
// the rule again instead of failing. Spaces and "#" are escaped with a backslash, "$" as "$$".
std::string formatDepfile(const std::vector<std::string> &targets, const std::vector<std::string> &prerequisites);

} // namespace gba
