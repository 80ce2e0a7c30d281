#pragma once

#include "sprite_editor/core/spriteproject.h"

#include <QByteArray>
#include <QImage>

#include <functional>

namespace spritemason {

// Pictures and project snapshots shared by the import tests.

// A 32-bit picture whose pixels the function gives (always opaque).
inline QImage pictureOf(int width, int height, const std::function<QRgb(int, int)> &pixel)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixel(x, y) | 0xFF000000u);
    return image;
}

// The whole sprite memory, to compare before and after.
inline QByteArray tilesOf(const SpriteProject &project)
{
    return QByteArray(reinterpret_cast<const char *>(project.tileStore().data()), TileStoreBytes);
}

} // namespace spritemason
