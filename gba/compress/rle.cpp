#include "gba/compress/rle.h"

#include "gba/compress/compression.h"

#include <cstddef>
#include <deque>

namespace gba {

namespace {

constexpr std::size_t MinRun = 3;
constexpr std::size_t MaxRun = 130;
constexpr std::size_t MaxLiterals = 128;

} // namespace

// cost[i] is the fewest bytes that encode the first i bytes; the last piece of
// that prefix is either a literal piece of l bytes (1 + l, l up to 128) or a
// run (2 bytes, 3 to 130 of the equal bytes ending at i). The literal case asks
// for the least cost[j] - j over the 128 positions j before i, the run case for
// the least cost[j] over the starts j a run may have; both windows only move
// forwards, so two monotone queues answer in constant time a step, and long
// runs of equal bytes cost no more than other data.
std::optional<std::vector<std::uint8_t>> encodeRle(std::span<const std::uint8_t> data, mason::Error *error)
{
    if (!detail::checkInputSize(data.size(), error))
        return std::nullopt;
    const std::size_t n = data.size();
    std::vector<std::uint32_t> cost(n + 1, 0);
    // The last piece of the best prefix: a positive literal count or a
    // negative run length.
    std::vector<std::int16_t> piece(n + 1, 0);
    std::deque<std::size_t> literalStarts; // increasing cost[j] - j
    std::deque<std::size_t> runStarts;     // increasing cost[j]
    std::size_t equalRun = 0;              // equal bytes ending at i
    auto literalKey = [&](std::size_t j) { return std::int64_t(cost[j]) - std::int64_t(j); };
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t j = i - 1;
        while (!literalStarts.empty() && literalKey(literalStarts.back()) >= literalKey(j))
            literalStarts.pop_back();
        literalStarts.push_back(j);
        if (literalStarts.front() + MaxLiterals < i)
            literalStarts.pop_front();
        const std::size_t start = literalStarts.front();
        std::uint32_t best = cost[start] + 1 + std::uint32_t(i - start);
        std::int16_t bestPiece = std::int16_t(i - start);

        if (i >= 2 && data[i - 1] == data[i - 2]) {
            ++equalRun;
        } else {
            equalRun = 1;
            runStarts.clear();
        }
        if (equalRun >= MinRun) {
            const std::size_t newest = i - MinRun;
            while (!runStarts.empty() && cost[runStarts.back()] >= cost[newest])
                runStarts.pop_back();
            runStarts.push_back(newest);
            if (runStarts.front() + MaxRun < i)
                runStarts.pop_front();
            const std::size_t runStart = runStarts.front();
            if (cost[runStart] + 2 < best) {
                best = cost[runStart] + 2;
                bestPiece = -std::int16_t(i - runStart);
            }
        }
        cost[i] = best;
        piece[i] = bestPiece;
    }

    std::vector<std::int16_t> pieces;
    for (std::size_t i = n; i > 0;) {
        pieces.push_back(piece[i]);
        i -= std::size_t(piece[i] > 0 ? piece[i] : -piece[i]);
    }
    std::vector<std::uint8_t> stream = detail::startStream(RleType, n);
    stream.reserve(stream.size() + std::size_t(cost[n]) + 3);
    std::size_t at = 0;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (*it > 0) {
            const std::size_t count = std::size_t(*it);
            stream.push_back(std::uint8_t(count - 1));
            stream.insert(stream.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + count));
            at += count;
        } else {
            const std::size_t run = std::size_t(-*it);
            stream.push_back(std::uint8_t(0x80 | (run - MinRun)));
            stream.push_back(data[at]);
            at += run;
        }
    }
    detail::padStream(stream);
    return stream;
}

} // namespace gba
