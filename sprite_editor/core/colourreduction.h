#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace spritemason {

// The import's colour reduction in 15-bit colour space (red + 32 x green +
// 1024 x blue): a popularity choice in which each chosen colour takes over
// the colours of a small box around it, the box growing one step a pass
// until every colour of the picture has a slot or the box reaches 30.

constexpr int ColourSpaceSize = 32768;
constexpr int MaxReductionRadius = 30;

// Pixels of each 15-bit colour; pure black pixels are not counted.
using ColourHistogram = std::array<std::uint32_t, ColourSpaceSize>;

struct ColourReduction {
    // Colours with a non-zero count.
    int distinct = 0;
    // The chosen colour of each filled slot, in slot order; may hold fewer
    // than the requested number of slots.
    std::vector<std::uint16_t> colours;
    // The slot of each 15-bit colour. Colours that no slot took (none present,
    // or still unassigned after the last radius) map to slot 0.
    std::array<std::uint8_t, ColourSpaceSize> map{};
    // 0 when every colour got its own slot, else the radius of the last pass.
    int radius = 0;
};

// Chooses at most `slotCount` colours (clamped into 1..255) for the histogram:
// when the picture has no more colours than slots, each gets its own slot in
// descending 15-bit order; otherwise, for radius 1, 2, ... 30, the slots are
// filled in turn with the most frequent colour still unassigned (ties going
// to the higher 15-bit value), each taking over the unassigned colours whose
// components lie within ceil(radius / 2) below and floor(radius / 2) above
// its own; the first radius that assigns every colour ends the search.
//
// The result is slot for slot and entry for entry that of the plain form
// (a full scan of the 32768 counts per slot and a full box visit per slot),
// which costs up to 30 x slots x 32768 steps; this one sorts the colours
// present by count once, walks that order once per pass, clears each box a
// row of 32 reds at a time, and fills the map only in the pass that counts.
ColourReduction reduceColours(const ColourHistogram &histogram, int slotCount);

} // namespace spritemason
