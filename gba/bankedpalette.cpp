/*
 * Turns the colour sets of tiles or sprite frames into console palettes. buildPalette derives a
 * palette from ranked colours, either a single 8bpp palette or 4bpp banks from packPalettes, and
 * fills bankOfSet. fixedPalette takes given entries and leaves bankOfSet for assignFixedBanks to
 * fill. Each bank keeps a lookup from 15-bit colour to slot, with 0 meaning absent, which
 * holdsAll, paletteHolds and indexTile read.
 */
#include "gba/bankedpalette.h"

#include "common/text.h"
#include "gba/outputs.h"

#include <algorithm>

namespace gba {

using mason::concat;
using mason::fail;

bool holdsAll(const BankLookup &lookup, const ColourSet &colours)
{
    // An empty set is held by any bank.
    return std::all_of(colours.begin(), colours.end(), [&lookup](Colour c) { return lookup[c] != 0; });
}

std::optional<BankedPalette> buildPalette(const std::vector<ColourSet> &sets, const ColourRanking &ranking, int bpp,
                                          int banks, const std::string &what, mason::Error *error)
{
    BankedPalette palette;
    palette.colours = ranking.count;
    if (bpp == 8) {
        // The limit is 255 because entry 0 is transparent, leaving 255 of the 256 slots.
        if (ranking.count > 255) {
            fail(error, concat("the inputs have ", ranking.count, " colours, more than the 255 of an 8bpp palette"));
            return std::nullopt;
        }
        std::vector<Colour> entries(static_cast<std::size_t>(ranking.count) + 1, 0);
        BankLookup lookup(0x8000, 0);
        for (std::size_t c = 0; c < 0x8000; ++c) {
            const int rank = ranking.rank[c];
            if (rank >= 0) {
                // Rank r lands at index r + 1, so the first colour seen gets index 1 and entry 0
                // stays 0.
                entries[static_cast<std::size_t>(rank) + 1] = static_cast<Colour>(c);
                lookup[c] = static_cast<std::uint8_t>(rank + 1);
            }
        }
        palette.lookups.push_back(std::move(lookup));
        palette.bytes = encodePalette(entries);
        // At 8bpp every set uses the one bank, 0.
        palette.bankOfSet.assign(sets.size(), 0);
        return palette;
    }
    const PalettePacking packing = packPalettes(sets);
    const int needed = static_cast<int>(packing.banks.size());
    if (needed > banks) {
        fail(error, concat("the ", what, " need ", needed, " palette banks, more than the ", banks, " allowed"));
        return std::nullopt;
    }
    std::vector<ColourSet> packed = packing.banks;
    // With no sets there are no banks; one empty bank still gives a lookup and 16 zero entries.
    if (packed.empty())
        packed.emplace_back();
    std::vector<Colour> entries;
    for (ColourSet &bank : packed) {
        std::sort(bank.begin(), bank.end(),
                  [&ranking](Colour a, Colour b) { return ranking.rank[a] < ranking.rank[b]; });
        BankLookup lookup(0x8000, 0);
        entries.push_back(0);
        int slot = 1;
        for (const Colour colour : bank) {
            entries.push_back(colour);
            lookup[colour] = static_cast<std::uint8_t>(slot++);
        }
        // Pads the bank to 16 entries: three colours leave slot at 4, so 12 zeros follow the
        // transparent entry and the colours. This needs at most 15 colours per bank.
        entries.resize(entries.size() + static_cast<std::size_t>(16 - slot), 0);
        palette.lookups.push_back(std::move(lookup));
    }
    palette.bytes = encodePalette(entries);
    palette.bankOfSet = packing.bankOfSet;
    return palette;
}

std::optional<BankedPalette> fixedPalette(const std::vector<Colour> &entries, int bpp, int firstBank,
                                          mason::Error *error)
{
    BankedPalette palette;
    const std::size_t size = bpp == 4 ? 16 : 256;
    // Rounds up: 20 entries at 4bpp make 2 banks, the second only partly filled.
    const std::size_t bankCount = (entries.size() + size - 1) / size;
    // Only 4bpp has hardware banks to run out of: from bank 14, 3 banks would reach 17, past 16.
    if (bpp == 4 && static_cast<std::size_t>(firstBank) + bankCount > 16) {
        fail(error, concat("the palette's ", bankCount, " banks from bank ", firstBank, " pass the last bank, 15"));
        return std::nullopt;
    }
    palette.lookups.assign(bankCount, BankLookup(0x8000, 0));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % size == 0)
            continue;
        // Bit 15 is masked off, so an entry with it set matches the same 15-bit colour.
        std::uint8_t &slot = palette.lookups[i / size][entries[i] & 0x7FFF];
        if (slot == 0)
            slot = static_cast<std::uint8_t>(i % size);
    }
    palette.bytes = encodePalette(entries);
    return palette;
}

IndexedTile indexTile(const TilePixels &pixels, const BankLookup &lookup)
{
    IndexedTile tile;
    for (std::size_t i = 0; i < 64; ++i)
        tile[i] = pixels[i] == Transparent ? 0 : lookup[pixels[i]];
    return tile;
}

bool paletteHolds(const BankedPalette &palette, Colour colour)
{
    return std::any_of(palette.lookups.begin(), palette.lookups.end(),
                       [colour](const BankLookup &lookup) { return lookup[colour] != 0; });
}

std::optional<std::size_t> assignFixedBanks(BankedPalette &palette, const std::vector<ColourSet> &sets)
{
    // Every entry starts at 0; on an early return, the sets after the failing one keep that 0.
    palette.bankOfSet.assign(sets.size(), 0);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        auto it = std::find_if(palette.lookups.begin(), palette.lookups.end(),
                               [&sets, s](const BankLookup &lookup) { return holdsAll(lookup, sets[s]); });
        if (it == palette.lookups.end())
            return s;
        palette.bankOfSet[s] = static_cast<int>(it - palette.lookups.begin());
    }
    return std::nullopt;
}

} // namespace gba
