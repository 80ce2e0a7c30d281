// The import's colour reduction, plain against fast, and a whole import of
// the largest area.
#include "sprite_editor/core/colourreduction.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"

#include "sprite_editor/tests/literalreduction.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

using namespace spritemason;

namespace {

// Smooth shading with grain, as in a photograph: a few thousand colours
// clustered along gradients.
mason::Image photoLike(int side)
{
    // Fixed seeds make the picture identical on every run, so timings can be compared.
    std::mt19937 random(7);
    std::normal_distribution<double> grain(0.0, 6.0);
    mason::Image image = mason::Image::argb32(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // u and v run from 0 toward 1 across the picture.
            const double u = double(x) / side, v = double(y) / side;
            // Grain is added to a channel and the result is clamped to 1-255, so no channel is
            // ever 0. For example, 60 plus grain of -70 becomes 1.
            auto channel = [&](double value) { return std::clamp(int(value + grain(random)), 1, 255); };
            // Pixels are stored row by row, at index y * side + x.
            image.pixels[static_cast<std::size_t>(y * side + x)]
                = mason::argb(channel(60 + 150 * u + 30 * std::sin(9 * v)), channel(90 + 120 * v * u),
                              channel(200 - 140 * v + 25 * std::cos(7 * u)));
        }
    }
    return image;
}

// Colours anywhere in the cube: few slotCount cannot cover them until the box
// is large, so the search goes through many radii.
mason::Image scattered(int side)
{
    std::mt19937 random(11);
    mason::Image image = mason::Image::argb32(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Red lies in 8-255, never below 8; green and blue cover 0-255.
            const int red = static_cast<int>(8 + random() % 248);
            const int green = static_cast<int>(random() % 256);
            const int blue = static_cast<int>(random() % 256);
            image.pixels[static_cast<std::size_t>(y * side + x)] = mason::argb(red, green, blue);
        }
    return image;
}

// One reduction case: its label, the function that makes its picture, and the slot count passed to
// the reduction.
struct Area {
    const char *name;
    mason::Image (*make)(int);
    int slotCount;
};

// Entries are chosen by index through DenseRange(0, 3) below, so a fifth entry also needs that
// range widened.
const Area kAreas[] = {
    {"photo N=255", photoLike, 255},
    {"photo N=15", photoLike, 15},
    {"scattered N=7 (all radii)", scattered, 7},
    {"scattered N=40", scattered, 40},
};

ColourHistogram areaHistogram(const Area &area)
{
    // A 64 by 64 picture is placed with default settings into a 64 by 64 area and turned into a
    // histogram. This happens once, outside the timed loop.
    return histogramOf(placePicture(area.make(64), {64, 64}, ImportSettings{}));
}

// `literal` selects the reference reduction from the tests or the fast one; both run on the same
// histogram, so the two series compare directly.
template <bool literal> void BM_Reduction(benchmark::State &state)
{
    const Area &area = kAreas[state.range(0)];
    const ColourHistogram histogram = areaHistogram(area);
    int radius = 0, distinct = 0;
    for (auto _ : state) {
        const ColourReduction reduction = literal ? testing::LiteralReduceColours(histogram, area.slotCount)
                                                  : reduceColours(histogram, area.slotCount);
        // The radius and colour count of the last run are reported as counters once the loop ends.
        radius = reduction.radius;
        distinct = reduction.distinct;
        benchmark::DoNotOptimize(reduction.map.data());
    }
    state.SetLabel(area.name);
    state.counters["radii"] = radius;
    state.counters["colours"] = distinct;
}

void BM_WholeImportLargestArea(benchmark::State &state)
{
    const mason::Image picture = photoLike(256);
    // The request and settings are built once, so only importPicture is timed, with 15 colours.
    const auto request = makeImportRequest(0, 1023, false);
    ImportSettings settings;
    settings.colours = 15;
    SpriteProject project;
    for (auto _ : state) {
        // Every iteration imports into the same project.
        const auto outcome = importPicture(project, *request, picture, settings);
        benchmark::DoNotOptimize(outcome->written.entries.data());
    }
}

} // namespace

// The literal series is reported in milliseconds and the fast one in microseconds.
BENCHMARK_TEMPLATE(BM_Reduction, true)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Name("LiteralReduction");
BENCHMARK_TEMPLATE(BM_Reduction, false)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Name("FastReduction");
BENCHMARK(BM_WholeImportLargestArea)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
