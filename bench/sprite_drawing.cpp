// The sprite area's pictures and the palette grid, drawn headless. Targets: a
// full select view with 128 sprites under 2 ms; one create-mode mouse move
// (restore under the old outline, draw the new one) under 50 microseconds.
#include "sprite_editor/core/areaview.h"
#include "sprite_editor/core/spritedrawing.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/tests/support/scriptedspritedialogs.h"

#include <benchmark/benchmark.h>

using namespace spritemason;

namespace {

// Every pixel of sprite memory set and all 128 sprites defined (8 blocks
// each, both depths), as the heaviest select view has it.
void fill(SpriteProject &project)
{
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            project.SetAreaPixel(x, y, 1 + (x * 7 + y * 3) % 15);
    for (int i = 0; i < SpriteCount; ++i) {
        project.setCreationDepth256(i % 2 != 0);
        const int first = (i / 4) * 32 + (i % 4) * 8;
        // 32x8 in 16 colours (4 blocks), 16x8 in 256 colours (4 blocks).
        project.CreateSprite(first, first + 3);
    }
    project.setCreationDepth256(false);
}

struct Area {
    SpriteProject project;
    ScriptedDialogs dialogs;
    AreaView area{project, dialogs};
    Area() { fill(project); }
};

void BM_SelectViewFullRedraw(benchmark::State &state)
{
    Area a;
    a.area.setMode(AreaMode::Select);
    for (auto _ : state) {
        a.area.repaint();
        benchmark::DoNotOptimize(a.area.screen().constBits());
    }
}
BENCHMARK(BM_SelectViewFullRedraw)->Unit(benchmark::kMicrosecond);

// The create view's cached background drawn anew (a discarded cache).
void BM_CreateViewBackground(benchmark::State &state)
{
    Area a;
    a.project.setCreationDepth256(state.range(0) != 0);
    a.area.setMode(AreaMode::Create);
    for (auto _ : state) {
        a.area.redraw();
        benchmark::DoNotOptimize(a.area.cache().constBits());
    }
}
BENCHMARK(BM_CreateViewBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One pointer move in create mode: the old outline restored from the cache,
// the new one drawn, the status text built.
void BM_CreateModeMouseMove(benchmark::State &state)
{
    Area a;
    QString status;
    a.area.callbacks.setStatusText = [&status](const QString &text) { status = text; };
    a.area.setMode(AreaMode::Create);
    a.area.buttonDown(MouseButton::Left, {9 * 2 + 4, 9 * 20 + 4});
    const QPoint small(9 * 2 + 5, 9 * 20 + 5), large(9 * 2 + 60, 9 * 20 + 60); // 8x8 and 64x64
    bool flip = false;
    for (auto _ : state) {
        a.area.mouseMove(flip ? small : large, Qt::NoButton, Qt::NoModifier);
        flip = !flip;
    }
    benchmark::DoNotOptimize(status);
}
BENCHMARK(BM_CreateModeMouseMove)->Unit(benchmark::kMicrosecond);

// One pixel painted in edit mode on a 64x64 sprite (the touched cell only).
void BM_EditModePaint(benchmark::State &state)
{
    SpriteProject project;
    ScriptedDialogs dialogs;
    AreaView area(project, dialogs);
    project.CreateSprite(0, 231);
    area.setMode(AreaMode::Edit);
    int step = 0;
    for (auto _ : state) {
        area.buttonDown(MouseButton::Left, {16 + (step * 37) % 256, 16 + (step * 11) % 256});
        ++step;
    }
}
BENCHMARK(BM_EditModePaint)->Unit(benchmark::kMicrosecond);

void BM_PaletteGridRedraw(benchmark::State &state)
{
    SpriteProject project;
    project.SelectColour(0x25);
    for (auto _ : state) {
        QImage grid = paletteGridImage(project, true);
        benchmark::DoNotOptimize(grid.constBits());
    }
}
BENCHMARK(BM_PaletteGridRedraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
