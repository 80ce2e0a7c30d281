#pragma once

// What the Photo CD and XPM peer checks share: the independent programs that
// serve as peers (ImageMagick's convert, Pillow under the system Python) and
// the picture distance they are judged by.

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace peer {

inline const QString kConvert = "/usr/bin/convert";
inline const QString kPython = "/usr/bin/python3";

/// Runs a peer to its end; false, with a test failure that shows its error
/// output, when it fails.
inline bool Run(const QString& program, const QStringList& arguments) {
    const test::RunResult result = test::Run(program, arguments);
    if (result.exitCode != 0)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << " failed: "
                      << result.err.toStdString();
    return result.exitCode == 0;
}

/// Peak signal-to-noise ratio of two equally long byte pictures, in dB (99 for
/// identical ones, 0 when they cannot be compared).
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return 99;
    return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace peer
