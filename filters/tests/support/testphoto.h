#pragma once

// A synthetic photo for the colour reduction: smooth colour gradients with
// grain, deterministic for a given size.

#include "filters/common/qxbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace testphoto {

// The smooth parts of the photo come from these series rather than from the C
// library: the PowerPC library's sin, cos and exp save the rounding mode with
// an instruction of newer processors that qemu-ppc refuses, and the photo must
// be the same on every machine the tests run on. They agree with the library
// to about 1e-15 over the arguments used here.
inline double Exp(double x)
{
    // e^x = (e^(x/64))^64, the small power by its Taylor series.
    const double y = x / 64;
    double term = 1, sum = 1;
    for (int n = 1; n < 20; ++n) {
        term *= y / n;
        sum += term;
    }
    for (int i = 0; i < 6; ++i)
        sum *= sum;
    return sum;
}

inline double Sin(double x)
{
    constexpr double kPi = 3.14159265358979323846;
    x = std::remainder(x, 2 * kPi); // now within [-pi, pi]
    double term = x, sum = x;
    for (int n = 1; n < 20; ++n) {
        term *= -x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

inline double Cos(double x)
{
    return Sin(x + 3.14159265358979323846 / 2);
}

inline Bitmap Make(int64_t width, int64_t height)
{
    Bitmap bitmap(Size(width, height), 24);
    BitmapWriteAccess *access = bitmap.AcquireWriteAccess();
    if (!access)
        return bitmap;
    uint32_t seed = 12345;
    auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double((seed >> 8) & 0xFFFF);
    };
    auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (int64_t y = 0; y < height; ++y) {
        uint8_t *row = access->GetScanline(y);
        for (int64_t x = 0; x < width; ++x, row += 3) {
            const double fx = double(x) / double(width), fy = double(y) / double(height);
            const double dx = fx - 0.6, dy = fy - 0.4;
            const double red = 128 + 110 * Sin(fx * 5.0 + fy * 2.0);
            const double green = 30 + 200 * fy * (0.5 + 0.5 * Cos(fx * 3.0));
            const double blue = 240 * Exp(-(dx * dx + dy * dy) * 4.0);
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

} // namespace testphoto
