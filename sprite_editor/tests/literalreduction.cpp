/*
 * Reduces a 15-bit colour histogram to at most slotCount slots, giving each colour a slot in map
 * and listing the chosen colours. If there are few enough distinct colours, each gets a slot of
 * its own. Otherwise boxes of growing size around the most frequent remaining colours are tried,
 * one radius after another, until a pass covers every used colour or MaxReductionRadius is
 * reached.
 */
#include "sprite_editor/tests/literalreduction.h"

#include <algorithm>

namespace spritemason::testing {

ColourReduction LiteralReduceColours(const ColourHistogram &histogram, int slotCount)
{
    ColourReduction result;
    for (std::uint32_t count : histogram)
        result.distinct += count != 0;

    if (result.distinct <= slotCount) {
        for (int colour = ColourSpaceSize - 1; colour >= 0; --colour) {
            if (histogram[static_cast<std::size_t>(colour)] == 0)
                continue;
            if (static_cast<int>(result.colours.size()) == slotCount)
                break;
            result.map[static_cast<std::size_t>(colour)] = static_cast<std::uint8_t>(result.colours.size());
            result.colours.push_back(static_cast<std::uint16_t>(colour));
        }
        return result;
    }

    ColourHistogram work;
    for (int radius = 1; radius <= MaxReductionRadius; ++radius) {
        result.radius = radius;
        // Each radius starts over from the full histogram; colours that the last radius leaves
        // uncovered keep slot 0 from the fill.
        work = histogram;
        result.map.fill(0);
        result.colours.clear();
        for (int slot = 0; slot < slotCount; ++slot) {
            int best = -1;
            std::uint32_t bestCount = 0;
            // Scanning down with a strict > keeps the highest colour index among equal counts.
            for (int colour = ColourSpaceSize - 1; colour >= 0; --colour) {
                if (work[static_cast<std::size_t>(colour)] > bestCount) {
                    bestCount = work[static_cast<std::size_t>(colour)];
                    best = colour;
                }
            }
            if (best < 0)
                break;
            result.colours.push_back(static_cast<std::uint16_t>(best));
            const int red = best & 31, green = (best >> 5) & 31, blue = best >> 10;
            // Per channel the box spans radius + 1 values, clamped to 0..31: radius 1 covers
            // c-1..c, radius 3 covers c-2..c+1.
            const int below = (radius + 1) / 2, above = radius / 2;
            for (int b = std::max(blue - below, 0); b <= std::min(blue + above, 31); ++b) {
                for (int g = std::max(green - below, 0); g <= std::min(green + above, 31); ++g) {
                    for (int r = std::max(red - below, 0); r <= std::min(red + above, 31); ++r) {
                        const auto colour = static_cast<std::size_t>(r + 32 * g + 1024 * b);
                        // A colour already claimed by an earlier slot keeps that slot; zeroing
                        // also drops the chosen colour itself from later scans.
                        if (work[colour] == 0)
                            continue;
                        work[colour] = 0;
                        result.map[colour] = static_cast<std::uint8_t>(slot);
                    }
                }
            }
        }
        bool left = false;
        for (std::uint32_t count : work)
            left = left || count != 0;
        if (!left)
            break;
    }
    return result;
}

} // namespace spritemason::testing
