/*
 * Fills a 24-bit bitmap with three smooth channel patterns (a sine wave, a vertical ramp scaled by
 * a cosine, and a Gaussian blob around (0.6, 0.4)) plus shared random grain. The generator is
 * reseeded on each call, so equal sizes always give identical pixels.
 */
#pragma once

// A synthetic photo for the colour reduction: smooth colour gradients with
// grain, deterministic for a given size.

#include "qxbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testphoto {

inline Bitmap Make(int64_t width, int64_t height) {
    Bitmap bitmap(Size(width, height), 24);
    BitmapWriteAccess* access = bitmap.AcquireWriteAccess();
    if (!access) return bitmap;
    uint32_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Bits 8 to 23 of the state, so each draw lies in 0..65535.
        return double((seed >> 8) & 0xFFFF);
    };
    auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = access->GetScanline(y);
        for (int64_t x = 0; x < width; ++x, row += 3) {
            // A zero width or height never reaches this division, because the loops then do not
            // run.
            const double fx = double(x) / double(width), fy = double(y) / double(height);
            const double dx = fx - 0.6, dy = fy - 0.4;
            const double red = 128 + 110 * std::sin(fx * 5.0 + fy * 2.0);
            const double green = 30 + 200 * fy * (0.5 + 0.5 * std::cos(fx * 3.0));
            const double blue = 240 * std::exp(-(dx * dx + dy * dy) * 4.0);
            // Grain: roughly normal, spread about 8 levels.
            const double grain = (random() + random() + random() - 3 * 32767.5) / 65536.0 * 24.0;
            row[0] = clamp(red + grain);
            row[1] = clamp(green + grain * 0.8);
            row[2] = clamp(blue + grain * 1.1);
        }
    }
    bitmap.ReleaseAccess(access);
    return bitmap;
}

}  // namespace testphoto
