// Median-cut colour quantizer over a 15-bit colour histogram.

#include "quantize.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace qxhost {
namespace {

constexpr int kBits = 5;
constexpr int kSide = 1 << kBits;
constexpr size_t kBins = size_t{1} << (3 * kBits);

inline size_t BinOf(const uint8_t* p) {
    return (size_t{p[0]} >> 3) << (2 * kBits) | (size_t{p[1]} >> 3) << kBits | (size_t{p[2]} >> 3);
}

struct Bin {
    uint64_t count = 0;
    uint64_t sum[3] = {0, 0, 0};
};

struct Box {
    std::array<int, 3> lo{};
    std::array<int, 3> hi{};  // inclusive
    uint64_t count = 0;
};

size_t BinIndex(int r, int g, int b) {
    return static_cast<size_t>(r) << (2 * kBits) | static_cast<size_t>(g) << kBits | static_cast<size_t>(b);
}

// Shrinks the box to the occupied bins and counts its pixels.
void Fit(Box& box, const std::vector<Bin>& bins) {
    std::array<int, 3> lo{kSide, kSide, kSide}, hi{-1, -1, -1};
    uint64_t count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const uint64_t c = bins[BinIndex(r, g, b)].count;
                if (!c) continue;
                count += c;
                const int v[3] = {r, g, b};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
    box.count = count;
    if (count) {
        box.lo = lo;
        box.hi = hi;
    }
}

// Splits `box` at the median of its longest axis; false when it is one bin.
bool Split(Box& box, Box& other, const std::vector<Bin>& bins) {
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis]) axis = a;
    if (box.hi[axis] == box.lo[axis]) return false;
    std::vector<uint64_t> slice(kSide, 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const int v[3] = {r, g, b};
                slice[v[axis]] += bins[BinIndex(r, g, b)].count;
            }
    uint64_t seen = 0;
    int cut = box.lo[axis];
    for (int i = box.lo[axis]; i < box.hi[axis]; ++i) {
        seen += slice[i];
        cut = i;
        if (seen * 2 >= box.count) break;
    }
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    Fit(box, bins);
    Fit(other, bins);
    return true;
}

}  // namespace

bool QuantizeColours(const uint8_t* rgb, size_t width, size_t height, size_t rgbStride, unsigned maxColours,
                     BitmapPalette& palette, uint8_t* indexes, size_t indexStride) {
    maxColours = std::clamp(maxColours, 1u, 256u);
    std::vector<Bin> bins;
    std::vector<uint8_t> binToIndex;
    try {
        bins.resize(kBins);
        binToIndex.resize(kBins);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* p = rgb + y * rgbStride;
        for (size_t x = 0; x < width; ++x, p += 3) {
            Bin& bin = bins[BinOf(p)];
            ++bin.count;
            bin.sum[0] += p[0];
            bin.sum[1] += p[1];
            bin.sum[2] += p[2];
        }
    }

    std::vector<Box> boxes(1);
    boxes[0].lo = {0, 0, 0};
    boxes[0].hi = {kSide - 1, kSide - 1, kSide - 1};
    Fit(boxes[0], bins);
    std::vector<bool> unsplittable(1, false);
    while (boxes.size() < maxColours) {
        // The most populous box that can still be split.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!unsplittable[i] && boxes[i].count && (pick == boxes.size() || boxes[i].count > boxes[pick].count))
                pick = i;
        if (pick == boxes.size()) break;
        Box other;
        if (!Split(boxes[pick], other, bins)) {
            unsplittable[pick] = true;
            continue;
        }
        boxes.push_back(other);
        unsplittable.push_back(false);
    }

    // Each palette colour is the mean of the pixels in its box.
    palette.SetEntryCount(static_cast<uint16_t>(std::max<size_t>(boxes.size(), 1)));
    for (size_t i = 0; i < boxes.size(); ++i) {
        uint64_t sum[3] = {0, 0, 0};
        const Box& box = boxes[i];
        for (int r = box.lo[0]; r <= box.hi[0] && box.count; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const Bin& bin = bins[BinIndex(r, g, b)];
                    for (int a = 0; a < 3; ++a) sum[a] += bin.sum[a];
                }
        const uint64_t n = std::max<uint64_t>(box.count, 1);
        palette.SetEntry(static_cast<uint16_t>(i),
                         BitmapColor(static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                                     static_cast<uint8_t>((sum[2] + n / 2) / n)));
    }

    // Every occupied bin maps to the palette colour nearest to its own mean.
    for (size_t i = 0; i < kBins; ++i) {
        const Bin& bin = bins[i];
        if (!bin.count) continue;
        const uint64_t n = bin.count;
        const BitmapColor mean(static_cast<uint8_t>(bin.sum[0] / n), static_cast<uint8_t>(bin.sum[1] / n),
                               static_cast<uint8_t>(bin.sum[2] / n));
        binToIndex[i] = static_cast<uint8_t>(palette.GetBestIndex(mean));
    }
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* p = rgb + y * rgbStride;
        uint8_t* out = indexes + y * indexStride;
        for (size_t x = 0; x < width; ++x, p += 3) out[x] = binToIndex[BinOf(p)];
    }
    return true;
}

}  // namespace qxhost
