// Drawing costs of tilemason's views on a 64 x 64 map with a 256 x 256 sheet.
#include "bench/mapscene.h"
#include "map_editor/core/editor.h"
#include "map_editor/tests/support/scriptedmapdialogs.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace tilemason;

namespace {

// dialogs is declared before editor so that it is constructed before editor receives a reference
// to it.
struct Scene {
    ScriptedDialogs dialogs;
    Editor editor{dialogs};

    explicit Scene(int zoom)
    {
        editor.Start();
        MapDefines &d = editor.state;
        loadBenchSheet(editor);
        d.grid.resize(64, 64);
        // Every cell a different tile, as in a real map.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The sheet has 32 x 32 tiles of 8 x 8 pixels, so indices wrap at 1024. For
                // example, x = 1 and y = 2 give tile 33.
                const int tile = (x * 7 + y * 13) % 1024;
                d.grid(x, y) = {tileSrcX(tile, 256), tileSrcY(tile, 256), static_cast<Integer>(tile)};
            }
        editor.setZoom(zoom);
        // settle runs after the zoom change, before any timing begins.
        editor.settle();
    }
};

void BM_RedrawMap(benchmark::State &state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.editor.RedrawMap();
        benchmark::DoNotOptimize(scene.editor.view.surface.constBits());
    }
}
// The argument is the zoom, 1 or 4.
BENCHMARK(BM_RedrawMap)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_RedrawPicker(benchmark::State &state)
{
    Scene scene(1);
    for (auto _ : state) {
        scene.editor.picker.RedrawTile();
        benchmark::DoNotOptimize(scene.editor.picker.pickerImage.constBits());
    }
}
BENCHMARK(BM_RedrawPicker)->Unit(benchmark::kMicrosecond);

void BM_PaintOneTileZoom4(benchmark::State &state)
{
    Scene scene(4);
    int step = 0;
    for (auto _ : state) {
        // A drag across the view: a new cell each time.
        scene.editor.view.pointer(Qt::LeftButton, (step * 32) % 608, ((step / 19) * 32) % 480);
        // x cycles through 0, 32, ..., 576 every 19 steps, and y moves down 32 each cycle,
        // wrapping at 480. Step 20, for example, gives (32, 32).
        ++step;
    }
}
BENCHMARK(BM_PaintOneTileZoom4)->Unit(benchmark::kMicrosecond);

void BM_StampBlock16x16Zoom4(benchmark::State &state)
{
    Scene scene(4);
    MapDefines &d = scene.editor.state;
    d.BlockMode = true;
    d.BlockTopLeft = 0;
    // 15 * 32 + 15 = 495 is row 15, column 15 of the 32-tile-wide sheet, so the block covers tiles
    // 0 to 495, 16 x 16 of them.
    d.BlockLowRight = 15 * 32 + 15;
    d.BlockWidth = 16;
    d.BlockHeight = 16;
    // Every iteration stamps the same block at the same point.
    for (auto _ : state)
        scene.editor.view.pointer(Qt::LeftButton, 64, 64);
}
BENCHMARK(BM_StampBlock16x16Zoom4)->Unit(benchmark::kMicrosecond);

void BM_DrawMiniMap(benchmark::State &state)
{
    Scene scene(1);
    for (auto _ : state) {
        scene.editor.miniMap.DrawMiniMap();
        benchmark::DoNotOptimize(scene.editor.miniMap.image.constBits());
    }
}
BENCHMARK(BM_DrawMiniMap)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set before QGuiApplication is created, so the benchmarks run
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
