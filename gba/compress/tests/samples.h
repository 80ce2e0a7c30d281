#pragma once

// The inputs every encoder is judged on: real tile data (a 512 x 256 screen
// shot of tilemason at 4 bits per pixel, with its palette), a map made from its
// tiles, palettes, generated tiles, zeros, random bytes, short inputs of every
// length from 1 to 40 and runs on both sides of the formats' limits.

#include <cstdint>
#include <string>
#include <vector>

namespace gbatest {

struct Sample {
    std::string name; // letters, digits and underscores: a test name
    std::vector<std::uint8_t> bytes;
};

/// The 64 KiB of the screen shot's tiles (4 bits per pixel, 32 bytes a tile).
std::vector<std::uint8_t> screenTiles();
/// The table of inputs.
std::vector<Sample> samples();

} // namespace gbatest
