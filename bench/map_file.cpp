// The map file without Qt on the largest grid (1023 x 1023 cells, every cell
// a different tile of a 256-pixel-wide sheet): writing the .map text,
// reading it back into a grid, and the C export. Goal: each under 200 ms, so
// that a save, a load or mason map-to-c never keeps the user waiting.
#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tilemason;

namespace {

MapDocument largestMap()
{
    MapDocument map;
    map.name = "largest.map";
    map.tileSheetPath = "/maps/tiles.bmp";
    map.grid.resize(MaxGridCells, MaxGridCells);
    for (int x = 0; x < MaxGridCells; ++x) {
        for (int y = 0; y < MaxGridCells; ++y) {
            const int tile = (x * 7 + y * 13) % 1024 - 1; // empty cells among them
            map.grid(x, y) = {tileSrcX(tile, 256), tileSrcY(tile, 256), static_cast<Integer>(tile)};
        }
    }
    return map;
}

void BM_FormatMapFile(benchmark::State &state)
{
    const MapDocument map = largestMap();
    for (auto _ : state) {
        const std::string text = formatMapFile(map);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatMapFile)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildGrid(benchmark::State &state)
{
    const std::string text = formatMapFile(largestMap());
    for (auto _ : state) {
        mason::Error error;
        const std::optional<MapFileData> data = parseMapFile(mason::asBytes(text), &error);
        const std::optional<MapGrid> grid = data ? buildGrid(*data, 256, &error) : std::nullopt;
        if (!grid)
            std::abort();
        benchmark::DoNotOptimize((*grid)(MaxGridCells - 1, MaxGridCells - 1).Tile);
    }
}
BENCHMARK(BM_ParseAndBuildGrid)->Unit(benchmark::kMillisecond);

void BM_FormatCExport(benchmark::State &state)
{
    const MapDocument map = largestMap();
    for (auto _ : state) {
        const std::string text = formatCExport(map);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatCExport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
