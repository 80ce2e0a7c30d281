/*
 * Builds a palette of at most 256 colours for a packed 8-bit RGB image and writes each pixel's
 * palette index. QuantizeColours hands the pixels to Reduce, which fills two histograms in one
 * pass over the image. Reduce turns the coarse histogram into Moments prefix sums, lets Box,
 * Volume, Variance and Cut split the colour cube into boxes, and takes each box's mean colour. It
 * then refines that palette with Cluster sums from the fine histogram. NearestColour answers every
 * nearest-entry query, both in those rounds and in the final per-pixel mapping, and is rebuilt
 * whenever the palette changes.
 */
#include "filters/common/quantize.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

// Colour reduction in two stages. Wu's variance-minimising box split on a
// 32-level-per-channel histogram gives a good first palette quickly; a few
// rounds of k-means (Lloyd) on a finer 64-level histogram then move each
// colour to the mean of the pixels nearest to it, which is what lowers the
// squared error further. The final mapping is exact per pixel.

namespace qxhost {
namespace {

// Cell index 0 on each axis stays zero, so a box's exclusive lower bound of 0 reads an empty
// prefix.
constexpr int kSide = 33; // 32 levels per channel and a zero border for the prefix sums
constexpr int kRefinePasses = 6;

// Flattens a 33x33x33 coordinate, red slowest; for example At(1, 2, 3) is (1*33 + 2)*33 + 3 =
// 1158.
inline int At(int r, int g, int b)
{
    return (r * kSide + g) * kSide + b;
}

// Per coarse cell: pixel count w, channel sums r, g, b and sum of squared channels m2. Reduce
// turns each into a prefix sum over the box from the origin.
struct Moments {
    std::vector<int64_t> w, r, g, b;
    std::vector<double> m2;
};

// A box covers the cells in (r0, r1] x (g0, g1] x (b0, b1]; the whole cube is (0, 32] on each
// axis.
struct Box {
    int r0, r1, g0, g1, b0, b1; // exclusive lower, inclusive upper bounds
    double variance;
};

// Inclusion-exclusion over the eight corner prefix sums gives the moment summed over the box
// alone.
template <class V> auto Volume(const Box &c, const V &m)
{
    return m[At(c.r1, c.g1, c.b1)] - m[At(c.r1, c.g1, c.b0)] - m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)]
        - m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
}

// The part of Volume that does not depend on the cut position along `axis`.
template <class V> auto Bottom(const Box &c, int axis, const V &m)
{
    // Only the lower bound of `axis` is used here, so Bottom plus Top at `pos` is Volume of the
    // lower half (lo, pos].
    switch (axis) {
    case 0:
        return -m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
    case 1:
        return -m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
    default:
        return -m[At(c.r1, c.g1, c.b0)] + m[At(c.r1, c.g0, c.b0)] + m[At(c.r0, c.g1, c.b0)] - m[At(c.r0, c.g0, c.b0)];
    }
}

// The corner terms at the cut plane `pos`, with the box's own bounds on the other two axes.
template <class V> auto Top(const Box &c, int axis, int pos, const V &m)
{
    switch (axis) {
    case 0: return m[At(pos, c.g1, c.b1)] - m[At(pos, c.g1, c.b0)] - m[At(pos, c.g0, c.b1)] + m[At(pos, c.g0, c.b0)];
    case 1: return m[At(c.r1, pos, c.b1)] - m[At(c.r1, pos, c.b0)] - m[At(c.r0, pos, c.b1)] + m[At(c.r0, pos, c.b0)];
    default: return m[At(c.r1, c.g1, pos)] - m[At(c.r1, c.g0, pos)] - m[At(c.r0, c.g1, pos)] + m[At(c.r0, c.g0, pos)];
    }
}

// The box's squared error about its mean: sum of squares minus |sum|^2 / count. For two red values
// 0 and 2, that is 4 - 2*2/2 = 2.
double Variance(const Box &c, const Moments &m)
{
    const double w = double(Volume(c, m.w));
    // An empty box has no mean; 0 keeps it from ever being picked for splitting.
    if (w <= 0)
        return 0;
    const double r = double(Volume(c, m.r)), g = double(Volume(c, m.g)), b = double(Volume(c, m.b));
    return Volume(c, m.m2) - (r * r + g * g + b * b) / w;
}

// Splits `a` where the two halves' summed squared error is smallest; false when
// no plane divides its pixels.
bool Cut(Box &a, Box &b, const Moments &m)
{
    const int64_t wr = Volume(a, m.r), wg = Volume(a, m.g), wb = Volume(a, m.b), ww = Volume(a, m.w);
    // Total squared error is m2 less each half's |sum|^2 / count, and m2 is fixed for the box, so
    // the largest score gives the smallest error.
    double best = 0;
    int bestAxis = -1, bestPos = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const int lo = axis == 0 ? a.r0 : axis == 1 ? a.g0 : a.b0;
        const int hi = axis == 0 ? a.r1 : axis == 1 ? a.g1 : a.b1;
        const int64_t br = Bottom(a, axis, m.r), bg = Bottom(a, axis, m.g), bb = Bottom(a, axis, m.b);
        const int64_t bw = Bottom(a, axis, m.w);
        // Cut planes run strictly inside the bounds, so both halves keep at least one cell.
        for (int pos = lo + 1; pos < hi; ++pos) {
            const int64_t hw = bw + Top(a, axis, pos, m.w);
            // A plane that leaves every pixel on one side would divide by zero and separates
            // nothing.
            if (hw == 0 || hw == ww)
                continue;
            const double hr = double(br + Top(a, axis, pos, m.r));
            const double hg = double(bg + Top(a, axis, pos, m.g));
            const double hb = double(bb + Top(a, axis, pos, m.b));
            const double or_ = double(wr) - hr, og = double(wg) - hg, ob = double(wb) - hb;
            const double score
                = (hr * hr + hg * hg + hb * hb) / double(hw) + (or_ * or_ + og * og + ob * ob) / double(ww - hw);
            if (score > best) {
                best = score;
                bestAxis = axis;
                bestPos = pos;
            }
        }
    }
    // No plane had pixels on both sides, for example when all pixels share one coarse cell.
    if (bestAxis < 0)
        return false;
    // b starts as a copy of a, and the two then share the plane as a's upper bound and b's
    // exclusive lower bound.
    b = a;
    if (bestAxis == 0) {
        a.r1 = bestPos;
        b.r0 = bestPos;
    } else if (bestAxis == 1) {
        a.g1 = bestPos;
        b.g0 = bestPos;
    } else {
        a.b1 = bestPos;
        b.b0 = bestPos;
    }
    return true;
}

// Nearest palette colour by squared RGB distance. For each 16x16x16 cell of the
// colour cube that is asked about, the entries that can be nearest to some
// colour in the cell are listed once: an entry whose nearest point of the cell
// is farther than some other entry's farthest point never wins. A query then
// scans only its cell's short list.
class NearestColour {
public:
    // Entries are indexed by palette position, and one cell list holds at most 256 of them in
    // uint8_t.
    explicit NearestColour(const std::vector<Color> &palette) : m_cellStart(kCells, -1)
    {
        for (const Color &c : palette) {
            m_r.push_back(c.GetRed());
            m_g.push_back(c.GetGreen());
            m_b.push_back(c.GetBlue());
        }
    }

    uint8_t Find(int r, int g, int b)
    {
        // The list stays valid only until the next Cell call, which may grow m_lists; Find reads
        // it before calling again.
        const uint8_t *list = Cell(r, g, b);
        // The first byte is count less one, so 256 entries fit. A list is never empty, because the
        // entry that set the bound is always within it.
        const int n = int(list[0]) + 1;
        ++list;
        int best = std::numeric_limits<int>::max();
        uint8_t bestIndex = list[0];
        for (int j = 0; j < n; ++j) {
            const int e = list[j];
            const int dr = m_r[e] - r, dg = m_g[e] - g, db = m_b[e] - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                bestIndex = uint8_t(e);
            }
        }
        return bestIndex;
    }

private:
    static constexpr int kShift = 4;
    static constexpr int kWidth = 1 << kShift;
    static constexpr int kLevels = 256 >> kShift;
    static constexpr int kCells = kLevels * kLevels * kLevels;

    static int AxisNear(int v, int lo)
    {
        // Squared distance from v to the nearest value of the cell's span [lo, lo+15]; for v = 40
        // and lo = 16 this gives 40 - 31 = 9, so 81.
        const int d = std::max(lo - v, 0) + std::max(v - (lo + kWidth - 1), 0);
        return d * d;
    }
    static int AxisFar(int v, int lo)
    {
        // Squared distance to the span's farther end; for v = 40 and lo = 16 this gives max(24, 9)
        // = 24, so 576.
        const int d = std::max(std::abs(v - lo), std::abs(v - (lo + kWidth - 1)));
        return d * d;
    }

    // Per cell: the number of entries less one, then the entry indexes.
    const uint8_t *Cell(int r, int g, int b)
    {
        // 16 levels per channel after the shift, so 4096 cells; r = 40, g = 0, b = 255 falls in
        // cell (2*16 + 0)*16 + 15 = 527.
        const int cell = ((r >> kShift) * kLevels + (g >> kShift)) * kLevels + (b >> kShift);
        if (m_cellStart[cell] < 0) {
            // Masking off the low four bits gives the cell's lowest value on each axis.
            const int lr = r & ~(kWidth - 1), lg = g & ~(kWidth - 1), lb = b & ~(kWidth - 1);
            const int n = int(m_r.size());
            std::array<int, 256> nearest{};
            int bound = std::numeric_limits<int>::max();
            for (int i = 0; i < n; ++i) {
                nearest[i] = AxisNear(m_r[i], lr) + AxisNear(m_g[i], lg) + AxisNear(m_b[i], lb);
                // Every colour in the cell lies within `bound` of at least one entry, so an entry
                // never closer than that can never be nearest.
                bound = std::min(bound, AxisFar(m_r[i], lr) + AxisFar(m_g[i], lg) + AxisFar(m_b[i], lb));
            }
            // Lists are built lazily, on a cell's first query, and appended to one shared buffer.
            m_cellStart[cell] = int32_t(m_lists.size());
            const size_t countAt = m_lists.size();
            m_lists.push_back(0);
            int count = 0;
            for (int i = 0; i < n; ++i)
                if (nearest[i] <= bound) {
                    m_lists.push_back(uint8_t(i));
                    ++count;
                }
            // The count byte was reserved first and is filled in once the entries are known.
            m_lists[countAt] = uint8_t(count - 1);
        }
        return &m_lists[size_t(m_cellStart[cell])];
    }

    std::vector<int> m_r, m_g, m_b;
    std::vector<int32_t> m_cellStart; // -1 until the cell is listed
    std::vector<uint8_t> m_lists;
};

// Pixels of one 64-level histogram cell: their count and channel sums.
struct Cluster {
    uint64_t r = 0, g = 0, b = 0;
    uint64_t n = 0;
};

// The palette: Wu's split, then the k-means rounds.
void Reduce(const uint8_t *rgb, size_t width, size_t height, size_t rgbStride, unsigned maxColours,
            std::vector<Color> &palette)
{
    Moments m;
    const size_t cells = size_t(kSide) * kSide * kSide;
    m.w.assign(cells, 0);
    m.r.assign(cells, 0);
    m.g.assign(cells, 0);
    m.b.assign(cells, 0);
    m.m2.assign(cells, 0);
    // 64 levels per channel give 2^18 fine cells, indexed with red in the top six bits of 18.
    std::vector<Cluster> fine(size_t(1) << 18);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t *p = rgb + y * rgbStride;
        for (size_t x = 0; x < width; ++x, p += 3) {
            const int r = p[0], g = p[1], b = p[2];
            // Coarse cells start at 1, leaving index 0 as the zero border.
            const int k = At((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
            ++m.w[k];
            m.r[k] += r;
            m.g[k] += g;
            m.b[k] += b;
            // Each channel product is at most 255*255, so the int sum fits before the conversion
            // to double.
            m.m2[k] += double(r * r + g * g + b * b);
            Cluster &c = fine[size_t(((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2))];
            c.r += r;
            c.g += g;
            c.b += b;
            ++c.n;
        }
    }

    // Cumulative moments: each cell then holds the sums over the box from the
    // origin to itself.
    for (int r = 1; r < kSide; ++r) {
        // Reset for each red slice: a*[b] sums the earlier green rows of this slice up to b, while
        // l* runs along blue within one row.
        std::array<int64_t, kSide> aw{}, ar{}, ag{}, ab{};
        std::array<double, kSide> a2{};
        for (int g = 1; g < kSide; ++g) {
            int64_t lw = 0, lr = 0, lg = 0, lb = 0;
            double l2 = 0;
            for (int b = 1; b < kSide; ++b) {
                const int k = At(r, g, b);
                lw += m.w[k];
                lr += m.r[k];
                lg += m.g[k];
                lb += m.b[k];
                l2 += m.m2[k];
                aw[b] += lw;
                ar[b] += lr;
                ag[b] += lg;
                ab[b] += lb;
                a2[b] += l2;
                const int p = At(r - 1, g, b);
                // Adding the previous red slice's prefix completes the 3D prefix sum.
                m.w[k] = m.w[p] + aw[b];
                m.r[k] = m.r[p] + ar[b];
                m.g[k] = m.g[p] + ag[b];
                m.b[k] = m.b[p] + ab[b];
                m.m2[k] = m.m2[p] + a2[b];
            }
        }
    }

    std::vector<Box> boxes;
    boxes.reserve(maxColours);
    boxes.push_back({0, kSide - 1, 0, kSide - 1, 0, kSide - 1, 0});
    boxes[0].variance = Variance(boxes[0], m);
    // Stops early when every box has zero variance, so the palette may have fewer than maxColours
    // entries.
    while (boxes.size() < maxColours) {
        size_t pick = boxes.size();
        double largest = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].variance > largest) {
                largest = boxes[i].variance;
                pick = i;
            }
        // Nothing left with positive variance to split.
        if (pick == boxes.size())
            break;
        Box a = boxes[pick], b{};
        if (!Cut(a, b, m)) {
            // A box that cannot be split is marked so that it is not picked again.
            boxes[pick].variance = 0;
            continue;
        }
        a.variance = Variance(a, m);
        b.variance = Variance(b, m);
        boxes[pick] = a;
        boxes.push_back(b);
    }
    // Rounded mean clamped to 255: sum 5 over 2 pixels gives (5 + 1) / 2 = 3.
    auto mean = [](uint64_t sum, uint64_t n) { return uint8_t(std::min<uint64_t>((sum + n / 2) / n, 255)); };
    for (const Box &box : boxes) {
        const int64_t w = Volume(box, m.w);
        // Empty boxes give no colour, so palette indexes need not match box indexes.
        if (w > 0)
            palette.emplace_back(mean(uint64_t(Volume(box, m.r)), uint64_t(w)),
                                 mean(uint64_t(Volume(box, m.g)), uint64_t(w)),
                                 mean(uint64_t(Volume(box, m.b)), uint64_t(w)));
    }

    std::vector<Cluster> points;
    std::vector<std::array<uint8_t, 3>> centres;
    for (const Cluster &c : fine)
        if (c.n) {
            points.push_back(c);
            // A fine cell is placed by its own mean, and all its pixels follow it to the same
            // palette entry.
            centres.push_back({mean(c.r, c.n), mean(c.g, c.n), mean(c.b, c.n)});
        }
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        // Rebuilt each round, because the cached cell lists depend on the palette, which the
        // previous round moved.
        NearestColour nearest(palette);
        std::vector<Cluster> sums(palette.size());
        for (size_t i = 0; i < points.size(); ++i) {
            Cluster &s = sums[nearest.Find(centres[i][0], centres[i][1], centres[i][2])];
            s.r += points[i].r;
            s.g += points[i].g;
            s.b += points[i].b;
            s.n += points[i].n;
        }
        // An entry that no point chose keeps its colour instead of dividing by zero.
        for (size_t k = 0; k < palette.size(); ++k)
            if (sums[k].n)
                palette[k] = Color(mean(sums[k].r, sums[k].n), mean(sums[k].g, sums[k].n), mean(sums[k].b, sums[k].n));
    }
}

} // namespace

bool QuantizeColours(const uint8_t *rgb, size_t width, size_t height, size_t rgbStride, unsigned maxColours,
                     BitmapPalette &palette, uint8_t *indexes, size_t indexStride)
{
    // 0 becomes 1 and anything above 256 becomes 256, which keeps indexes within uint8_t.
    maxColours = std::clamp(maxColours, 1u, 256u);
    // Missing buffers or an empty image give a one-entry black palette, report success and write
    // no indexes.
    if (!rgb || !indexes || width == 0 || height == 0) {
        palette.SetEntryCount(1);
        palette.SetEntry(0, BitmapColor(0, 0, 0));
        return true;
    }
    try {
        std::vector<Color> colours;
        Reduce(rgb, width, height, rgbStride, maxColours, colours);
        // Guards the palette against having no entries.
        if (colours.empty())
            colours.emplace_back(0, 0, 0);
        palette.SetEntryCount(uint16_t(colours.size()));
        for (size_t i = 0; i < colours.size(); ++i)
            palette.SetEntry(uint16_t(i), BitmapColor(colours[i]));
        // The per-pixel mapping uses each pixel's exact colour, not its histogram cell.
        NearestColour nearest(colours);
        for (size_t y = 0; y < height; ++y) {
            const uint8_t *p = rgb + y * rgbStride;
            uint8_t *out = indexes + y * indexStride;
            for (size_t x = 0; x < width; ++x, p += 3)
                out[x] = nearest.Find(p[0], p[1], p[2]);
        }
    } catch (const std::bad_alloc &) {
        // Only a failed allocation makes the call fail; the palette may already have been set by
        // then.
        return false;
    }
    return true;
}

} // namespace qxhost
