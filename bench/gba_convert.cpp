// The whole conversion of `mason gba-bg` (pixels to tiles, palette banks,
// deduplication, screen entries and the C text), without file input and
// output, on the two kinds of picture that are slow elsewhere.
#include "common/picturereader.h"
#include "common/qtpicture.h"
#include "gba/convert.h"
#include "gba/outputs.h"
#include "gba/palette.h"
#include "gba/tiles.h"
#include "testsupport/gbapictures.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// 1024 x 1024 pixels, 16,384 cells: each one of 300 tiles drawn from four
// banks of 15 colours, mirrored at random, as the levels of a game repeat
// their tiles.
mason::Image repeatedTiles()
{
    return testsupport::repeatedTilesPicture(128, 128, 4, 300, 12, 1);
}

// 512 x 512 pixels of smooth shading with grain, as a photograph reduced for
// the console: a 256 x 256 picture of sixteen 64-pixel areas, each shaded
// from its own ramp of 15 colours, so that its 1,024 tiles are all different
// and need all 16 banks; mirrored left to right and top to bottom into the
// other three quarters (the most a regular background holds is 1,024 tiles).
mason::Image photoLike()
{
    std::mt19937 random(7);
    std::normal_distribution<double> grain(0.0, 1.2);
    mason::Image image = mason::Image::argb32(512, 512);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int area = y / 64 * 4 + x / 64;
            const double u = (x % 64) / 64.0;
            const double v = (y % 64) / 64.0;
            const double shade = 7 + 5 * std::sin(6 * u + area) * std::cos(5 * v - area) + grain(random);
            const int step = std::clamp(static_cast<int>(std::lround(shade)), 0, 14);
            const mason::Argb rgb = mason::argb(step * 16 + 8, area * 16 + 4, 255 - step * 8 - area * 4);
            testsupport::setPixel(image, x, y, rgb);
            testsupport::setPixel(image, 511 - x, y, rgb);
            testsupport::setPixel(image, x, 511 - y, rgb);
            testsupport::setPixel(image, 511 - x, 511 - y, rgb);
        }
    }
    return image;
}

void convertOnce(benchmark::State &state, const mason::Image &image, const gba::BackgroundOptions &options)
{
    mason::Error error;
    std::optional<gba::TiledPicture> picture = gba::cutTiles(image, {}, true, &error);
    std::optional<gba::Background> background
        = picture ? gba::convertBackground({{"bench", std::move(*picture)}}, options, &error) : std::nullopt;
    if (!background) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string text = gba::formatCSource("bench.h",
                                                {{"bench_tiles", 4, background->tiles},
                                                 {"bench_pal", 2, background->palette},
                                                 {"bench_map", 2, background->maps[0]}});
    benchmark::DoNotOptimize(text.data());
    state.counters["tiles"] = background->tilesAfter;
    state.counters["banks"] = background->banksUsed;
}

void BM_RepeatedTiles1024(benchmark::State &state)
{
    const mason::Image image = repeatedTiles();
    gba::BackgroundOptions options;
    options.layout = gba::LayoutChoice::Flat;
    for (auto _ : state)
        convertOnce(state, image, options);
}
BENCHMARK(BM_RepeatedTiles1024)->Unit(benchmark::kMillisecond);

// The same from the PNG file's bytes, decoding by the house's reader
// included (Qt only writes the file).
void BM_RepeatedTiles1024FromPng(benchmark::State &state)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    mason::toQImage(repeatedTiles()).save(&buffer, "PNG");
    const mason::ByteView bytes(reinterpret_cast<const std::uint8_t *>(png.constData()),
                                static_cast<std::size_t>(png.size()));
    gba::BackgroundOptions options;
    options.layout = gba::LayoutChoice::Flat;
    for (auto _ : state) {
        const mason::Picture picture = mason::decodePicture(bytes, "bench.png", mason::PictureLimits{});
        if (picture.fault != mason::PictureFault::None) {
            state.SkipWithError(picture.error.c_str());
            return;
        }
        convertOnce(state, picture.image, options);
    }
}
BENCHMARK(BM_RepeatedTiles1024FromPng)->Unit(benchmark::kMillisecond);

void BM_PhotoLike512(benchmark::State &state)
{
    const mason::Image image = photoLike();
    for (auto _ : state)
        convertOnce(state, image, {});
}
BENCHMARK(BM_PhotoLike512)->Unit(benchmark::kMillisecond);

// The palette packing alone, for the photo-like picture's 4,096 colour sets.
void BM_PackPalettesPhotoLike512(benchmark::State &state)
{
    const std::optional<gba::TiledPicture> picture = gba::cutTiles(photoLike(), {}, true, nullptr);
    std::vector<gba::ColourSet> sets;
    for (const gba::TilePixels &tile : picture->tiles)
        sets.push_back(gba::tileColours(tile));
    for (auto _ : state) {
        const gba::PalettePacking packing = gba::packPalettes(sets);
        benchmark::DoNotOptimize(packing.banks.data());
        state.counters["banks"] = static_cast<double>(packing.banks.size());
    }
}
BENCHMARK(BM_PackPalettesPhotoLike512)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
