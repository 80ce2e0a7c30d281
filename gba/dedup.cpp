#include "gba/dedup.h"

#include <cstring>
#include <utility>

namespace gba {

IndexedTile flipped(const IndexedTile &tile, bool hflip, bool vflip)
{
    // One byte a pixel makes a row one 64-bit word: a horizontal flip
    // reverses the bytes of each word, a vertical one the order of the words.
    IndexedTile out;
    for (int y = 0; y < 8; ++y) {
        std::uint64_t row;
        std::memcpy(&row, tile.data() + (vflip ? 7 - y : y) * 8, 8);
        if (hflip)
            row = __builtin_bswap64(row);
        std::memcpy(out.data() + y * 8, &row, 8);
    }
    return out;
}

std::size_t TileDictionary::Hash::operator()(const IndexedTile &tile) const noexcept
{
    // FNV-1a over eight 64-bit words, folded: the same on every run.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t word;
        std::memcpy(&word, tile.data() + i * 8, 8);
        hash = (hash ^ word) * 0x100000001B3ULL;
        hash ^= hash >> 29;
    }
    return static_cast<std::size_t>(hash);
}

std::optional<TileRef> TileDictionary::find(const IndexedTile &tile) const
{
    if (m_mode == DedupMode::None)
        return std::nullopt;
    if (auto it = m_index.find(tile); it != m_index.end())
        return TileRef{it->second, false, false};
    if (m_mode == DedupMode::Exact)
        return std::nullopt;
    // The stored tile flipped by (h, v) equals this one exactly when this one
    // flipped by (h, v) equals the stored tile.
    for (const auto &[h, v] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        if (auto it = m_index.find(flipped(tile, h, v)); it != m_index.end())
            return TileRef{it->second, h, v};
    }
    return std::nullopt;
}

TileRef TileDictionary::add(const IndexedTile &tile)
{
    if (std::optional<TileRef> found = find(tile))
        return *found;
    const int index = static_cast<int>(m_tiles.size());
    m_tiles.push_back(tile);
    // Without deduplication the index still remembers the first copy, which
    // only matters to find(), and find() answers nothing then.
    m_index.emplace(tile, index);
    return TileRef{index, false, false};
}

DedupResult dedupTiles(const std::vector<IndexedTile> &tiles, DedupMode mode)
{
    TileDictionary dictionary(mode);
    DedupResult result;
    result.refs.reserve(tiles.size());
    for (const IndexedTile &tile : tiles)
        result.refs.push_back(dictionary.add(tile));
    result.tiles = dictionary.tiles();
    return result;
}

} // namespace gba
