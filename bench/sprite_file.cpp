// Export of a full sprite project (every block and palette entry non-zero,
// all 128 sprites defined) and loading of a project file.
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>

using namespace spritemason;

namespace {

// Builds the project that every benchmark here uses, so each one measures the same data.
SpriteProject fullProject()
{
    SpriteProject p;
    // Each pixel of the 256 by 256 area gets a value from 1 to 15, never 0: the remainder is 0 to
    // 14 and the +1 shifts it. Pixel (2,1) gets 1 + 17 % 15 = 3.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            p.SetAreaPixel(x, y, 1 + (x * 7 + y * 3) % 15);
    for (int i = 0; i < PaletteSize; ++i)
        p.setPaletteEntry(i, static_cast<std::uint16_t>(0x7FFF - i));
    for (int i = 0; i < SpriteCount; ++i) {
        // Each sprite is created with the colour selected just before it, and its arguments move
        // by 8 from one sprite to the next.
        p.SelectColour(i);
        p.CreateSprite(i * 8, i * 8 + 1);
    }
    return p;
}

void BM_ExportSourceText(benchmark::State &state)
{
    const SpriteProject project = fullProject();
    // The Arg(1) and Arg(0) registered below time the export with and without comments.
    const bool comments = state.range(0) != 0;
    for (auto _ : state) {
        std::string text = exportSourceText(project, comments);
        // DoNotOptimize keeps the compiler from dropping the otherwise unused text.
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ExportSourceText)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Both files written to disk through temporary files, as the Export button does.
void BM_ExportFiles(benchmark::State &state)
{
    const SpriteProject project = fullProject();
    // Every iteration writes into this one folder; QTemporaryDir removes it when the benchmark
    // returns.
    QTemporaryDir dir;
    ExportSettings settings;
    settings.folder = dir.path().toStdString();
    for (auto _ : state) {
        // A failed export is reported as an error instead of a timing.
        if (!saveExport(project, settings))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportFiles)->Unit(benchmark::kMicrosecond);

void BM_LoadProjectFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("full.velk").toStdString();
    // The file is saved once before timing, so only loading is measured. Without the file there is
    // nothing to load, hence the early return.
    if (!saveProjectFile(fullProject(), path)) {
        state.SkipWithError("save failed");
        return;
    }
    // Every iteration loads into this same project object.
    SpriteProject project;
    for (auto _ : state) {
        if (!loadProjectFile(project, path))
            state.SkipWithError("load failed");
        // Reading selectedSprite keeps the loaded result in use.
        benchmark::DoNotOptimize(project.selectedSprite());
    }
}
BENCHMARK(BM_LoadProjectFile)->Unit(benchmark::kMicrosecond);

void BM_SaveProjectFile(benchmark::State &state)
{
    QTemporaryDir dir;
    // Every iteration saves to the same path, rewriting the file.
    const std::string path = dir.filePath("full.velk").toStdString();
    const SpriteProject project = fullProject();
    for (auto _ : state) {
        if (!saveProjectFile(project, path))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
