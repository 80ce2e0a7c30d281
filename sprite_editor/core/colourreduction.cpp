#include "sprite_editor/core/colourreduction.h"

#include <algorithm>
#include <bit>
#include <utility>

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
// values per (blue, green) row: a box clears a run of rows of each plane it
// spans with one mask, a loop the compiler turns into vector operations.
struct Presence {
    std::array<std::uint32_t, Side * Side> reds{};

    bool has(int colour) const { return (reds[static_cast<std::size_t>(colour >> 5)] >> (colour & 31)) & 1u; }
};

// Sorts keys ascending, 11 bits a pass (least significant first), over only
// the bits some key uses.
void sortKeys(std::vector<std::uint64_t> &keys)
{
    std::uint64_t used = 0;
    for (std::uint64_t key : keys)
        used |= key;
    constexpr int DigitBits = 11;
    constexpr std::size_t Digits = std::size_t(1) << DigitBits;
    std::vector<std::uint64_t> spare(keys.size());
    for (int shift = 0; shift < static_cast<int>(std::bit_width(used)); shift += DigitBits) {
        std::array<std::size_t, Digits> start{};
        for (std::uint64_t key : keys)
            ++start[(key >> shift) & (Digits - 1)];
        std::size_t at = 0;
        for (std::size_t &slot : start)
            at += std::exchange(slot, at);
        for (std::uint64_t key : keys)
            spare[start[(key >> shift) & (Digits - 1)]++] = key;
        keys.swap(spare);
    }
}

void assignInDescendingOrder(const ColourHistogram &histogram, int slotCount, ColourReduction &result)
{
    for (int colour = ColourSpaceSize - 1; colour >= 0 && static_cast<int>(result.colours.size()) < slotCount;
         --colour) {
        if (histogram[static_cast<std::size_t>(colour)] == 0)
            continue;
        result.map[static_cast<std::size_t>(colour)] = static_cast<std::uint8_t>(result.colours.size());
        result.colours.push_back(static_cast<std::uint16_t>(colour));
    }
}

} // namespace

ColourReduction reduceColours(const ColourHistogram &histogram, int slotCount)
{
    slotCount = std::clamp(slotCount, 1, 255);
    ColourReduction result;
    Presence all;
    // Keys: the count above the colour, so that in descending order the
    // largest count comes first and equal counts by descending colour. The
    // first colour of this order still unassigned is the one a full scan
    // from 32767 down keeping the first maximum would find.
    std::vector<std::uint64_t> order;
    for (int row = 0; row < Side * Side; ++row) {
        // Most rows of a picture's histogram are empty; one test skips them.
        std::uint32_t any = 0;
        for (int red = 0; red < Side; ++red)
            any |= histogram[static_cast<std::size_t>(row * Side + red)];
        if (any == 0)
            continue;
        for (int colour = row * Side; colour < (row + 1) * Side; ++colour) {
            const std::uint32_t count = histogram[static_cast<std::size_t>(colour)];
            if (count == 0)
                continue;
            order.push_back((std::uint64_t(count) << 15) | static_cast<std::uint64_t>(colour));
            all.reds[static_cast<std::size_t>(row)] |= 1u << (colour & 31);
        }
    }
    result.distinct = static_cast<int>(order.size());
    if (result.distinct <= slotCount) {
        assignInDescendingOrder(histogram, slotCount, result);
        return result;
    }
    sortKeys(order);
    // The keys ascend: the walk reads them from the end.
    auto colourAt = [&](std::size_t index) { return static_cast<int>(order[order.size() - 1 - index] & 0x7FFF); };

    // A pass that leaves colours unassigned is thrown away, so passes run
    // without a map until one assigns everything (or the last radius is
    // reached); that pass alone is run again to fill the map.
    auto pass = [&]<bool fillMap>(int radius) {
        const int below = (radius + 1) / 2;
        const int above = radius / 2;
        Presence left = all;
        result.colours.clear();
        // The walk down the order finds each slot's colour; running off its
        // end means every colour has a slot.
        std::size_t next = 0;
        auto nextLeft = [&]() {
            while (next < order.size() && !left.has(colourAt(next)))
                ++next;
            return next < order.size();
        };
        while (nextLeft()) {
            if (static_cast<int>(result.colours.size()) == slotCount)
                return false;
            const int colour = colourAt(next);
            const auto slot = static_cast<std::uint8_t>(result.colours.size());
            result.colours.push_back(static_cast<std::uint16_t>(colour));
            const int red = colour & 31, green = (colour >> 5) & 31, blue = colour >> 10;
            const std::uint32_t redMask = bitRange(std::max(red - below, 0), std::min(red + above, Side - 1));
            const int greenFirst = std::max(green - below, 0), greenLast = std::min(green + above, Side - 1);
            const int blueLast = std::min(blue + above, Side - 1);
            for (int b = std::max(blue - below, 0); b <= blueLast; ++b) {
                std::uint32_t *rows = left.reds.data() + b * Side;
                if constexpr (fillMap) {
                    for (int g = greenFirst; g <= greenLast; ++g) {
                        const int base = (b * Side + g) * Side;
                        for (std::uint32_t taken = rows[g] & redMask; taken != 0; taken &= taken - 1)
                            result.map[static_cast<std::size_t>(base + std::countr_zero(taken))] = slot;
                    }
                }
                for (int g = greenFirst; g <= greenLast; ++g)
                    rows[g] &= ~redMask;
            }
        }
        return true;
    };
    int radius = 1;
    while (radius < MaxReductionRadius && !pass.template operator()<false>(radius))
        ++radius;
    result.radius = radius;
    pass.template operator()<true>(radius);
    return result;
}

} // namespace spritemason
