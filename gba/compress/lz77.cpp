#include "gba/compress/lz77.h"

#include "gba/compress/compression.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace gba {

namespace {

constexpr std::size_t MinLength = 3;
constexpr std::size_t MaxLength = 18;
constexpr std::size_t MaxDistance = 4096;

// The longest reference at every position: its length (0 when there is none of
// at least MinLength) and its distance.
struct Matches {
    std::vector<std::uint8_t> length;
    std::vector<std::uint16_t> distance;
};

// Earlier positions whose first `keyLength` bytes hash alike, newest first.
// The links live in a ring twice the window: a link is only followed while it
// is inside the window, so it has not been overwritten yet.
class HashChains {
public:
    static constexpr std::int32_t None = -1;
    static constexpr std::size_t RingSize = 2 * MaxDistance;

    HashChains(std::span<const std::uint8_t> data, std::size_t keyLength)
        : m_data(data), m_keyLength(keyLength), m_head(std::size_t(1) << HashBits, None), m_previous(RingSize, None)
    {}
    bool covers(std::size_t i) const { return i + m_keyLength <= m_data.size(); }
    std::int32_t first(std::size_t i) const { return m_head[hashAt(i)]; }
    std::int32_t next(std::int32_t j) const { return m_previous[std::size_t(j) % RingSize]; }
    void insert(std::size_t i)
    {
        const std::uint32_t hash = hashAt(i);
        m_previous[i % RingSize] = m_head[hash];
        m_head[hash] = std::int32_t(i);
    }

private:
    static constexpr unsigned HashBits = 16;
    std::uint32_t hashAt(std::size_t i) const
    {
        std::uint32_t hash = 0;
        for (std::size_t k = 0; k < m_keyLength; ++k)
            hash = (hash ^ m_data[i + k]) * 16777619u;
        return (hash * 2654435761u) >> (32 - HashBits);
    }
    std::span<const std::uint8_t> m_data;
    std::size_t m_keyLength;
    std::vector<std::int32_t> m_head;
    std::vector<std::int32_t> m_previous;
};

// The longest reference at every position, exactly: every earlier position
// inside the window that could start one is tried. Two chains keep that cheap
// on data with few distinct bytes, where one chain over three bytes would hold
// most of the window: a reference of LongKey bytes or more is found among the
// positions whose first LongKey bytes hash alike; only when there is none are
// the positions that share three bytes walked, and that walk ends at the
// first reference of LongKey - 1 bytes. Either walk also ends at the greatest
// length the format allows.
Matches findMatches(std::span<const std::uint8_t> data, std::size_t minDistance)
{
    constexpr std::size_t LongKey = 8;
    const std::size_t n = data.size();
    Matches matches;
    matches.length.assign(n, 0);
    matches.distance.assign(n, 0);
    HashChains shortChains(data, MinLength);
    HashChains longChains(data, LongKey);
    auto walk = [&](const HashChains &chains, std::size_t i, std::size_t cap, std::size_t &bestLength,
                    std::size_t &bestDistance) {
        for (std::int32_t j = chains.first(i); j != HashChains::None; j = chains.next(j)) {
            const std::size_t distance = i - std::size_t(j);
            if (distance > MaxDistance)
                break;
            if (distance < minDistance)
                continue;
            // A longer reference must at least agree at the byte the best one
            // ends on: a cheap test before the full comparison.
            if (bestLength != 0 && data[std::size_t(j) + bestLength] != data[i + bestLength])
                continue;
            std::size_t length = 0;
            while (length < cap && data[std::size_t(j) + length] == data[i + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                if (length == cap)
                    break;
            }
        }
    };
    for (std::size_t i = 0; shortChains.covers(i); ++i) {
        const std::size_t limit = std::min(MaxLength, n - i);
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (longChains.covers(i))
            walk(longChains, i, limit, bestLength, bestDistance);
        if (bestLength < LongKey) {
            bestLength = 0;
            walk(shortChains, i, std::min(limit, LongKey - 1), bestLength, bestDistance);
        }
        if (bestLength >= MinLength) {
            matches.length[i] = std::uint8_t(bestLength);
            matches.distance[i] = std::uint16_t(bestDistance);
        }
        shortChains.insert(i);
        if (longChains.covers(i))
            longChains.insert(i);
    }
    return matches;
}

} // namespace

// The output's size is the blocks' bytes plus one flag byte for every eight
// blocks, rounded up. Minimising bits (9 per literal, 17 per reference) would
// count a flag byte as an eighth per block and can miss the exact minimum by
// the rounding of the last group, so the parse minimises bytes exactly: the
// state at a position is how many blocks of the current group are already
// written (0 to 7), and a block written in state 0 pays for a new flag byte.
// The costs are computed backwards from the end, keeping only the 19 positions
// a block can reach; the choice of block at every (position, state) is kept for
// the forward pass that writes the stream. The literal-only parse is one of the
// candidates, so the result is never longer than it.
std::optional<std::vector<std::uint8_t>> encodeLz77(std::span<const std::uint8_t> data, const Lz77Options &options,
                                                    mason::Error *error)
{
    if (!detail::checkInputSize(data.size(), error))
        return std::nullopt;
    const std::size_t n = data.size();
    const Matches matches = findMatches(data, options.vramSafe ? 2 : 1);

    constexpr std::size_t States = 8;
    constexpr std::size_t Window = 32; // a power of two above MaxLength + 1
    std::vector<std::array<std::uint32_t, States>> cost(Window);
    std::vector<std::array<std::uint8_t, States>> choice(n);
    cost[n % Window].fill(0);
    for (std::size_t i = n; i-- > 0;) {
        const std::array<std::uint32_t, States> &afterLiteral = cost[(i + 1) % Window];
        std::array<std::uint32_t, States> &here = cost[i % Window];
        for (std::size_t state = 0; state < States; ++state) {
            const std::size_t next = (state + 1) % States;
            const std::uint32_t flag = state == 0 ? 1 : 0;
            std::uint32_t best = flag + 1 + afterLiteral[next];
            std::uint8_t bestLength = 1;
            for (std::size_t length = MinLength; length <= matches.length[i]; ++length) {
                const std::uint32_t candidate = flag + 2 + cost[(i + length) % Window][next];
                if (candidate < best) {
                    best = candidate;
                    bestLength = std::uint8_t(length);
                }
            }
            here[state] = best;
            choice[i][state] = bestLength;
        }
    }

    std::vector<std::uint8_t> stream = detail::startStream(Lz77Type, n);
    stream.reserve(stream.size() + cost[0][0] + 3);
    std::size_t flagAt = 0;
    std::size_t state = 0;
    for (std::size_t i = 0; i < n; state = (state + 1) % States) {
        if (state == 0) {
            flagAt = stream.size();
            stream.push_back(0);
        }
        const std::size_t length = choice[i][state];
        if (length == 1) {
            stream.push_back(data[i]);
        } else {
            const std::size_t field = matches.distance[i] - 1;
            stream[flagAt] |= std::uint8_t(0x80 >> state);
            stream.push_back(std::uint8_t((length - MinLength) << 4 | field >> 8));
            stream.push_back(std::uint8_t(field & 0xFF));
        }
        i += length;
    }
    detail::padStream(stream);
    return stream;
}

} // namespace gba
