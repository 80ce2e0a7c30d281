#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace mason {

/// A colour as 0xAARRGGBB: alpha in the top byte, blue in the lowest (the
/// layout of Qt's QRgb, so that the editors hand colours over unchanged).
using Argb = std::uint32_t;

constexpr Argb argb(int red, int green, int blue, int alpha = 255)
{
    return (Argb(alpha & 0xFF) << 24) | (Argb(red & 0xFF) << 16) | (Argb(green & 0xFF) << 8) | Argb(blue & 0xFF);
}
constexpr int alphaOf(Argb c)
{
    return int(c >> 24);
}
constexpr int redOf(Argb c)
{
    return int((c >> 16) & 0xFF);
}
constexpr int greenOf(Argb c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int blueOf(Argb c)
{
    return int(c & 0xFF);
}

/// A decoded picture, in one of two layouts: one byte a pixel that indexes
/// a colour table (pictures stored with a palette keep their indices), or
/// one Argb a pixel (not premultiplied). Rows run top to bottom, without
/// padding. An image of zero width or height is null.
struct Image {
    enum class Format { Indexed8, Argb32 };

    int width = 0;
    int height = 0;
    Format format = Format::Argb32;
    /// Indexed8: the colour table; it covers every index the pixels use.
    std::vector<Argb> colours;
    /// Indexed8: width x height indices.
    std::vector<std::uint8_t> indices;
    /// Argb32: width x height colours.
    std::vector<Argb> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    bool indexed() const { return format == Format::Indexed8; }
    /// The colour at (x, y) whatever the layout; the caller keeps x and y
    /// inside the picture.
    Argb pixel(int x, int y) const
    {
        const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        return indexed() ? colours[indices[at]] : pixels[at];
    }

    /// An Argb32 picture of the given size, filled with `fill`.
    static Image argb32(int width, int height, Argb fill = 0);
    /// An Indexed8 picture of the given size with the colour table, all index 0.
    static Image indexed8(int width, int height, std::vector<Argb> colours);
    /// The same picture as Argb32 (a copy when it is one already).
    Image toArgb32() const;
};

inline Image Image::argb32(int width, int height, Argb fill)
{
    Image image;
    image.width = width;
    image.height = height;
    image.format = Format::Argb32;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return image;
}

inline Image Image::indexed8(int width, int height, std::vector<Argb> colours)
{
    Image image;
    image.width = width;
    image.height = height;
    image.format = Format::Indexed8;
    image.colours = std::move(colours);
    image.indices.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return image;
}

inline Image Image::toArgb32() const
{
    if (!indexed())
        return *this;
    Image out = argb32(width, height);
    for (std::size_t i = 0; i < indices.size(); ++i)
        out.pixels[i] = indices[i] < colours.size() ? colours[indices[i]] : 0;
    return out;
}

} // namespace mason
