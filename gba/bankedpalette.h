#pragma once

#include "common/bytes.h"
#include "common/error.h"
#include "gba/dedup.h"
#include "gba/palette.h"
#include "gba/tiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gba {

// Where each 15-bit colour sits in one bank: its palette index, or 0 when the
// bank does not hold it (index 0 is transparent and holds no colour).
using BankLookup = std::vector<std::uint8_t>;

// The palette of a conversion: a lookup for each bank (one in all at 8bpp),
// the entries as the console reads them, and the bank that colours each set
// of colours (a tile's or a sprite frame's).
struct BankedPalette {
    std::vector<BankLookup> lookups;
    mason::Bytes bytes;
    int colours = 0; // distinct opaque colours of the inputs
    std::vector<int> bankOfSet;
};

// Colours ranked by first appearance: rank[colour] is -1 for a colour that
// does not appear.
struct ColourRanking {
    std::vector<int> rank = std::vector<int>(0x8000, -1);
    int count = 0;

    void add(Colour colour)
    {
        if (rank[colour] < 0)
            rank[colour] = count++;
    }
};

// True when the bank holds every colour of the set.
bool holdsAll(const BankLookup &lookup, const ColourSet &colours);

// The palette built from the sets: at 8bpp one palette of every colour in
// ranked order after the transparent entry 0; at 4bpp the sets packed into at
// most `banks` banks of 15 colours (each set at most 15 colours), each bank's
// colours in ranked order. `what` names the sets in a message ("tiles").
std::optional<BankedPalette> buildPalette(const std::vector<ColourSet> &sets, const ColourRanking &ranking, int bpp,
                                          int banks, const std::string &what, mason::Error *error);

// A fixed palette's lookups and bytes: banks of 16 entries at 4bpp (bank i is
// hardware bank firstBank + i), 256 entries at 8bpp; entry 0 of a bank is
// transparent and never matched, and a colour listed twice is matched at its
// first entry. bankOfSet is left empty (see assignFixedBanks).
std::optional<BankedPalette> fixedPalette(const std::vector<Colour> &entries, int bpp, int firstBank,
                                          mason::Error *error);

// The tile's pixels as indices of one bank (0 for a transparent pixel); the
// bank must hold every opaque colour of the tile.
IndexedTile indexTile(const TilePixels &pixels, const BankLookup &lookup);

// True when some bank of the palette holds the colour.
bool paletteHolds(const BankedPalette &palette, Colour colour);

// Gives each set the first bank of a fixed palette that holds all its
// colours; returns the index of the first set that no bank holds, if any.
std::optional<std::size_t> assignFixedBanks(BankedPalette &palette, const std::vector<ColourSet> &sets);

} // namespace gba
