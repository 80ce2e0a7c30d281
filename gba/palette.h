#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "common/image.h"
#include "gba/tiles.h"

#include <optional>
#include <vector>

namespace gba {

// A set of distinct colours in ascending order.
using ColourSet = std::vector<Colour>;

// Colour sets packed into palette banks.
struct PalettePacking {
    std::vector<ColourSet> banks; // each holds at most `capacity` colours, ascending
    std::vector<int> bankOfSet;   // for each set given, the bank that holds all its colours
};

// Packs the colour sets of tiles into as few banks of `capacity` colours as it
// can find, each set inside one bank. Sets overlap, so this is bin packing
// where an item takes less room in a bin that already holds some of its
// colours. The search keeps only the sets that are no subset of another, fits
// them best-first by shared colours, merges banks that fit together, and then
// tries to empty one bank at a time: first by moving its sets into others that
// have room, then by overloading the others and moving sets out of the
// overloaded banks until every bank fits again (or a step limit is reached).
// When few sets are left, an exact search finds the least number of banks.
// Every set must hold at most `capacity` colours. The result depends only on
// the sets and their order.
PalettePacking packPalettes(const std::vector<ColourSet> &sets, int capacity = 15);

// A fixed palette as an earlier run wrote it (.pal.bin): 1 to 256
// little-endian 16-bit entries; bit 15 is ignored.
std::optional<std::vector<Colour>> decodePalette(mason::ByteView bytes, mason::Error *error);

// A fixed palette drawn as a picture: its pixels in row order are the
// entries, 1 to 256 of them. Alpha is ignored; an index past the colour table
// of an indexed picture is black.
std::optional<std::vector<Colour>> paletteFromPicture(const mason::Image &image, mason::Error *error);

} // namespace gba
