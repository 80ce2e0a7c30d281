#pragma once
#include "common/error.h"

// The BIOS run-length format (header type 0x30), unpacked on the console by
// RLUnCompWram (SWI 0x14) and RLUnCompVram (SWI 0x15).
//
// After the header come pieces, each starting with a flag byte: with bit 7
// set, the next byte stands for a run of (flag & 0x7F) + 3 copies (3 to 130);
// with bit 7 clear, (flag & 0x7F) + 1 literal bytes follow (1 to 128).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gba {

/// The shortest RLE stream of `data` (padded with zeros to a multiple of 4):
/// the runs and literal pieces are chosen by optimal parsing over the whole
/// input. Nothing, with `error`, for an input larger than the header can
/// declare.
std::optional<std::vector<std::uint8_t>> encodeRle(std::span<const std::uint8_t> data, mason::Error *error = nullptr);

} // namespace gba
