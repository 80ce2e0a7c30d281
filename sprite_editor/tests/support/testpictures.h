#pragma once

#include "sprite_editor/core/spriteproject.h"

#include "common/bytes.h"
#include "common/image.h"
#include "common/qtpicture.h"

#include <QImage>

#include <algorithm>
#include <functional>

namespace spritemason {

// Pictures and project snapshots shared by the import tests.

// An Argb32 picture whose pixels the function gives (always opaque).
inline mason::Image pictureOf(int width, int height, const std::function<mason::Argb(int, int)> &pixel)
{
    mason::Image image = mason::Image::argb32(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y * width + x)] = pixel(x, y) | 0xFF000000u;
    return image;
}

// A picture as Qt holds it, to be saved to a file: an opaque Argb32 picture
// as RGB32 (written without alpha, as the pictures of Qt's readers were),
// others as the picture bridge makes them.
inline QImage qtImage(const mason::Image &image)
{
    mason::Picture picture;
    picture.image = image;
    picture.hasAlpha = image.indexed()
        || std::any_of(image.pixels.begin(), image.pixels.end(), [](mason::Argb p) { return (p >> 24) != 0xFF; });
    return mason::toQImage(picture);
}

// Whether two pictures show the same pixels (whatever their layouts).
inline bool samePixels(const mason::Image &a, const mason::Image &b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// The whole sprite memory, to compare before and after.
inline mason::Bytes tilesOf(const SpriteProject &project)
{
    return mason::Bytes(project.tileStore().begin(), project.tileStore().end());
}

} // namespace spritemason
