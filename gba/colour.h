#pragma once

#include "common/image.h"

#include <cstdint>
#include <string>

namespace gba {

// A colour as the console stores it in palette memory (BGR555): bits 0-4 red,
// 5-9 green, 10-14 blue; bit 15 is unused.
using Colour = std::uint16_t;

// A pixel of a cut tile that shows nothing: bit 15 set, which no 15-bit
// colour has.
constexpr std::uint16_t Transparent = 0x8000;

// The 15-bit colour of a 24-bit one, 0xRRGGBB or a mason::Argb (whose alpha
// is ignored): each channel keeps its top five bits.
constexpr Colour toColour(std::uint32_t rgb)
{
    return static_cast<Colour>(((rgb >> 19) & 0x1F) | (((rgb >> 11) & 0x1F) << 5) | (((rgb >> 3) & 0x1F) << 10));
}

// The 15-bit colour of three five-bit channels (each taken modulo 32).
constexpr Colour colourOf(int red, int green, int blue)
{
    return static_cast<Colour>((red & 0x1F) | ((green & 0x1F) << 5) | ((blue & 0x1F) << 10));
}

// The five-bit channels of a colour, 0-31.
constexpr int red(Colour colour)
{
    return colour & 0x1F;
}
constexpr int green(Colour colour)
{
    return (colour >> 5) & 0x1F;
}
constexpr int blue(Colour colour)
{
    return (colour >> 10) & 0x1F;
}

// The colour as the editors show it, opaque: each channel c widened as
// c << 3, so that toColour(toArgb(c)) is c again.
constexpr mason::Argb toArgb(Colour colour)
{
    return mason::argb(red(colour) << 3, green(colour) << 3, blue(colour) << 3);
}

// The colour as messages name it: "0x03e0", four lowercase hexadecimal digits.
inline std::string colourText(Colour colour)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(colour >> shift) & 0xF];
    return text;
}

} // namespace gba
