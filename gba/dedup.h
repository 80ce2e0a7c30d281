#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gba {

// A tile as palette indices, one byte a pixel, rows top to bottom (0-15 at
// 4bpp, 0-255 at 8bpp; 0 is transparent).
using IndexedTile = std::array<std::uint8_t, 64>;

enum class DedupMode {
    None,  // every tile is kept
    Exact, // a tile equal to an earlier one is that tile
    Flips, // also a mirror image of an earlier one, flipped back by the screen entry
};

// Where a cell's tile is in the tile set and how it is flipped.
struct TileRef {
    int index = 0;
    bool hflip = false;
    bool vflip = false;
};

// The tile mirrored left to right and/or top to bottom.
IndexedTile flipped(const IndexedTile &tile, bool hflip, bool vflip);

// The distinct tiles of a conversion, found by hashing the tile's pixels (and
// those of its mirror images), never by comparing every pair. A tile keeps the
// orientation in which it was first seen.
class TileDictionary {
public:
    explicit TileDictionary(DedupMode mode) : m_mode(mode) {}

    // The stored tile this one is (flipped as the result says), if any.
    std::optional<TileRef> find(const IndexedTile &tile) const;

    // The stored tile this one is; when there is none (or deduplication is
    // off), the tile is stored as the next one.
    TileRef add(const IndexedTile &tile);

    const std::vector<IndexedTile> &tiles() const { return m_tiles; }

private:
    struct Hash {
        std::size_t operator()(const IndexedTile &tile) const noexcept;
    };

    DedupMode m_mode;
    std::vector<IndexedTile> m_tiles;
    std::unordered_map<IndexedTile, int, Hash> m_index;
};

// Every tile through one dictionary: the distinct tiles and each input tile's
// reference.
struct DedupResult {
    std::vector<IndexedTile> tiles;
    std::vector<TileRef> refs;
};
DedupResult dedupTiles(const std::vector<IndexedTile> &tiles, DedupMode mode);

} // namespace gba
