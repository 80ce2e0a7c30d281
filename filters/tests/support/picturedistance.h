#pragma once

// How far apart two pictures are, for the Photo CD and XPM checks; no Qt, so
// the big-endian builds use it too.

#include <cmath>
#include <cstdint>
#include <vector>

namespace peer {

/// Peak signal-to-noise ratio of two equally long byte pictures, in dB (99 for
/// identical ones, 0 when they cannot be compared).
inline double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

} // namespace peer
