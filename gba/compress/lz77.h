#pragma once
#include "common/error.h"

// The BIOS LZ77 format (header type 0x10), unpacked on the console by
// LZ77UnCompWram (SWI 0x11) and LZ77UnCompVram (SWI 0x12).
//
// After the header come groups of a flag byte and up to eight blocks; the flag
// bits, most significant first, say what each block is: 0 a literal byte, 1 a
// back reference of two bytes, the high nibble of the first being the length
// minus 3 (3 to 18) and the remaining 12 bits the distance minus 1 (1 to 4096),
// copied byte by byte from what has been unpacked (so a reference may overlap
// the bytes it writes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gba {

struct Lz77Options {
    /// Video memory takes only 16-bit writes, so the VRAM routine holds a byte
    /// back until its pair is unpacked: a reference to the byte just before
    /// would read one not yet written. Safe streams use distances of 2 or more.
    bool vramSafe = true;
};

/// The shortest LZ77 stream of `data` (padded with zeros to a multiple of 4).
/// The blocks are chosen by optimal parsing over the whole input, so the
/// stream is never longer than the literal-only one, nor than any greedy
/// choice of references with the same limits. Nothing, with `error`, for an
/// input larger than the header can declare.
std::optional<std::vector<std::uint8_t>> encodeLz77(std::span<const std::uint8_t> data, const Lz77Options &options = {},
                                                    mason::Error *error = nullptr);

} // namespace gba
