#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "gba/dedup.h"
#include "gba/screenentries.h"
#include "gba/tiles.h"

#include <optional>
#include <string>
#include <vector>

namespace gba {

// The console's limits that a conversion checks.
constexpr int MaxRegularTiles = 1024;
constexpr int MaxAffineTiles = 256;
constexpr int MaxTileBytes = 64 * 1024;
constexpr int BankCount = 16;

// One input of a conversion: its name for messages and its tiles.
struct BackgroundInput {
    std::string name;
    TiledPicture picture;
};

enum class LayoutChoice {
    Automatic,    // screenblocks for 256 or 512 pixels a side, otherwise flat
    Screenblocks, // required: any other size is an error
    Flat,
    Affine, // 8bpp, one byte an entry, square 128 to 1024 pixels
};

struct BackgroundOptions {
    int bpp = 4;
    int banks = BankCount; // the most banks a 4bpp palette may use
    int firstBank = 0;     // the hardware bank of the first one
    DedupMode dedup = DedupMode::Flips;
    bool blankFirst = false; // tile 0 is the fully transparent tile
    int tileBase = 0;        // added to every tile index of the entries
    LayoutChoice layout = LayoutChoice::Automatic;
    // A fixed palette instead of one built from the tiles: at 4bpp banks of
    // 16 entries (bank i is hardware bank firstBank + i), at 8bpp entries
    // 0-255; entry 0 of each bank is transparent and never matched.
    std::optional<std::vector<Colour>> palette;
};

// The console's data for the inputs: one tile set and one palette for all,
// and one map for each input.
struct Background {
    mason::Bytes tiles;
    mason::Bytes palette;
    std::vector<mason::Bytes> maps;
    std::vector<Layout> layouts; // of each regular map; empty for affine maps
    bool affine = false;
    int tilesBefore = 0; // cells of all inputs
    int tilesAfter = 0;  // tiles in the tile set
    int banksUsed = 0;   // 4bpp palette banks (1 at 8bpp)
    int colours = 0;     // distinct opaque colours
};

// Converts the inputs in their order, which decides the order of tiles and
// colours. Fails with a message naming the input and the pixel position of
// the tile at fault, or the count and the limit that was passed.
std::optional<Background> convertBackground(const std::vector<BackgroundInput> &inputs,
                                            const BackgroundOptions &options, mason::Error *error);

} // namespace gba
