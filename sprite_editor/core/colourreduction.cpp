#include "core/colourreduction.h"

#include <algorithm>
#include <bit>

namespace spritemason {

namespace {

constexpr int Side = 32;

// Bits lo..hi (0 <= lo <= hi <= 31) set; the shift of 2 past bit 31 wraps to
// 0, which the subtraction turns into the full mask.
std::uint32_t bitRange(int lo, int hi)
{
    return (2u << hi) - (1u << lo);
}

// The colours still unassigned during a pass, as one 32-bit mask of red
// values per (blue, green) row and one mask of non-empty green rows per blue
// plane, so that a box visit touches only rows that hold colours.
struct Presence {
    std::array<std::uint32_t, Side * Side> reds{};
    std::array<std::uint32_t, Side> greens{};

    bool has(int colour) const
    {
        return (reds[static_cast<std::size_t>(colour >> 5)] >> (colour & 31)) & 1u;
    }
};

void assignInDescendingOrder(const ColourHistogram &histogram, int slotCount, ColourReduction &result)
{
    for (int colour = ColourSpaceSize - 1; colour >= 0 && static_cast<int>(result.colours.size()) < slotCount; --colour) {
        if (histogram[static_cast<std::size_t>(colour)] == 0)
            continue;
        result.map[static_cast<std::size_t>(colour)] = static_cast<std::uint8_t>(result.colours.size());
        result.colours.push_back(static_cast<std::uint16_t>(colour));
    }
}

} // namespace

ColourReduction ReduceColours(const ColourHistogram &histogram, int slotCount)
{
    slotCount = std::clamp(slotCount, 1, 255);
    ColourReduction result;
    Presence all;
    std::vector<std::uint16_t> order;
    for (int colour = 0; colour < ColourSpaceSize; ++colour) {
        if (histogram[static_cast<std::size_t>(colour)] == 0)
            continue;
        order.push_back(static_cast<std::uint16_t>(colour));
        all.reds[static_cast<std::size_t>(colour >> 5)] |= 1u << (colour & 31);
        all.greens[static_cast<std::size_t>(colour >> 10)] |= 1u << ((colour >> 5) & 31);
    }
    result.distinct = static_cast<int>(order.size());
    if (result.distinct <= slotCount) {
        assignInDescendingOrder(histogram, slotCount, result);
        return result;
    }

    // The largest count first, equal counts by descending colour: the first
    // colour of this order still unassigned is the one a full scan from
    // 32767 down keeping the first maximum would find.
    std::sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        const std::uint32_t countA = histogram[a], countB = histogram[b];
        return countA != countB ? countA > countB : a > b;
    });

    for (int radius = 1; radius <= MaxReductionRadius; ++radius) {
        const int below = (radius + 1) / 2;
        const int above = radius / 2;
        Presence left = all;
        int remaining = result.distinct;
        result.map.fill(0);
        result.colours.clear();
        result.radius = radius;
        std::size_t next = 0;
        while (static_cast<int>(result.colours.size()) < slotCount && remaining > 0) {
            while (!left.has(order[next]))
                ++next;
            const int colour = order[next];
            const auto slot = static_cast<std::uint8_t>(result.colours.size());
            result.colours.push_back(static_cast<std::uint16_t>(colour));
            const int red = colour & 31, green = (colour >> 5) & 31, blue = colour >> 10;
            const std::uint32_t redMask = bitRange(std::max(red - below, 0), std::min(red + above, Side - 1));
            const std::uint32_t greenMask = bitRange(std::max(green - below, 0), std::min(green + above, Side - 1));
            const int blueLast = std::min(blue + above, Side - 1);
            for (int b = std::max(blue - below, 0); b <= blueLast; ++b) {
                std::uint32_t &greens = left.greens[static_cast<std::size_t>(b)];
                for (std::uint32_t rows = greens & greenMask; rows != 0; rows &= rows - 1) {
                    const int g = std::countr_zero(rows);
                    std::uint32_t &reds = left.reds[static_cast<std::size_t>(b * Side + g)];
                    std::uint32_t taken = reds & redMask;
                    if (taken == 0)
                        continue;
                    reds &= ~taken;
                    if (reds == 0)
                        greens &= ~(1u << g);
                    remaining -= std::popcount(taken);
                    const int base = (b * Side + g) * Side;
                    for (; taken != 0; taken &= taken - 1)
                        result.map[static_cast<std::size_t>(base + std::countr_zero(taken))] = slot;
                }
            }
        }
        if (remaining == 0)
            break;
    }
    return result;
}

} // namespace spritemason
