// Undo and redo of one paint stroke that changed 10,000 cells (a 100 x 100
// square) of a large map: the step holds those cells only, so both stay
// fast however big the map is (goal: each under 5 ms). Maps of 1024 x 1024
// pixels (128 x 128 cells) and of 1023 x 1023 cells, the largest grid.
#include "bench/mapscene.h"
#include "map_editor/core/editor.h"
#include "map_editor/tests/support/scriptedmapdialogs.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace tilemason;

namespace {

struct StrokeScene {
    ScriptedDialogs dialogs;
    Editor editor{dialogs};

    explicit StrokeScene(int side)
    {
        editor.Start();
        MapDefines &d = editor.state;
        loadBenchSheet(editor);
        editor.picker.updateblit(Qt::LeftButton, Qt::NoModifier, 24, 16); // not tile 0
        d.grid.resize(side, side);
        editor.ApplyMapLayout();
        editor.settle();
        editor.startHistory();
        // One drag over a 100 x 100 square of cells.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                editor.view.pointer(Qt::LeftButton, x * 8, y * 8);
        editor.pointerUp(Qt::LeftButton);
        editor.settle();
    }
};

void BM_UndoStroke(benchmark::State &state)
{
    StrokeScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.editor.undo();
        state.PauseTiming();
        scene.editor.redo();
        state.ResumeTiming();
    }
    state.counters["cells"] = 10000;
}
BENCHMARK(BM_UndoStroke)->Arg(128)->Arg(1023)->Unit(benchmark::kMillisecond);

void BM_RedoStroke(benchmark::State &state)
{
    StrokeScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.editor.undo();
        state.ResumeTiming();
        scene.editor.redo();
    }
    state.counters["cells"] = 10000;
}
BENCHMARK(BM_RedoStroke)->Arg(128)->Arg(1023)->Unit(benchmark::kMillisecond);

// Ending the stroke: gathering its 10,000 cells into the step.
void BM_EndStroke(benchmark::State &state)
{
    StrokeScene scene(static_cast<int>(state.range(0)));
    int tile = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.editor.picker.updateblit(Qt::LeftButton, Qt::NoModifier, 8 * (1 + tile++ % 8), 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                scene.editor.view.pointer(Qt::LeftButton, x * 8, y * 8);
        state.ResumeTiming();
        scene.editor.pointerUp(Qt::LeftButton);
    }
}
BENCHMARK(BM_EndStroke)->Arg(128)->Arg(1023)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
