// sprite_screenshot OUT.png: renders spritemason's window with a small
// project of sprites of both depths, in select mode, on the offscreen
// platform (tools/screenshot runs it for docs/spritemason.png).
#include "sprite_editor/tests/support/scriptedspritedialogs.h"

#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/ui/spritedlg.h"

#include <QApplication>
#include <QIcon>

#include <cmath>
#include <cstdio>

using namespace spritemason;

namespace {

// Creates a sprite over the rectangle from `first` to `last` at a depth and
// fills it with pixel(x, y) -> colour index.
template <typename Pixel>
void addSprite(SpriteProject &project, int first, int last, bool depth256, int bank, Pixel pixel)
{
    // With no sprite selected, picking the bank re-banks nothing.
    project.SelectSprite(-1);
    project.setCreationDepth256(depth256);
    project.SelectColour(bank * 16 + 1);
    if (project.CreateSprite(first, last) != SpriteProject::CreateResult::Created)
        return;
    const int sprite = project.selectedSprite();
    const SpriteInfo info = project.GetSpriteInfo(sprite);
    for (int y = 0; y < info.height; ++y)
        for (int x = 0; x < info.width; ++x)
            project.SetSpritePixel(sprite, x, y, pixel(x, y));
}

int invader(int x, int y)
{
    static const char *const rows[8]
        = {"..#..#..", "...##...", "..####..", ".##..##.", "########", "#.####.#", "#.#..#.#", "...##..."};
    return rows[y][x] == '#' ? 10 : 0;
}

int ball(int x, int y, int size)
{
    const double dx = x - size / 2.0 + 0.5, dy = y - size / 2.0 + 0.5;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance > size / 2.0 - 0.5)
        return 0;
    const double light = std::sqrt((dx + size / 5.0) * (dx + size / 5.0) + (dy + size / 5.0) * (dy + size / 5.0));
    return 1 + std::min(14, static_cast<int>(light * 15 / size));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sprite_screenshot OUT.png\n");
        return 2;
    }
    ScriptedDialogs dialogs;
    CSpriteDlg window(&dialogs);
    SpriteProject &project = window.project();
    // A warm ramp in bank 2 for the ball, a green one in bank 1.
    for (int i = 1; i < 16; ++i) {
        project.setPaletteEntry(32 + i, static_cast<std::uint16_t>((31 - i) | ((24 - i) << 5) | (4 << 10)));
        project.setPaletteEntry(16 + i, static_cast<std::uint16_t>((i / 2) | ((31 - i) << 5) | ((i / 3) << 10)));
    }
    addSprite(project, 33, 33, false, 0, invader);
    addSprite(project, 36, 36 + 33, false, 1,
              [](int x, int y) { return invader(x / 2, y / 2) ? 1 + (y / 2) % 15 : 0; });
    addSprite(project, 40, 40 + 99, false, 2, [](int x, int y) { return ball(x, y, 32); });
    addSprite(project, 202, 202 + 97, false, 0, [](int x, int y) { return (x / 4 + y / 4) % 2 ? 12 : 9; });
    addSprite(project, 208, 208 + 35, true, 0, [](int x, int y) { return 64 + ((x + y) % 32); });
    addSprite(project, 404, 404 + 111, true, 0, [](int x, int) { return 96 + (x / 2) % 32; });
    addSprite(project, 480, 480 + 103, true, 0, [](int x, int y) { return 192 + ((x * y) / 16) % 32; });
    addSprite(project, 660, 660 + 231, false, 2, [](int x, int y) { return ball(x, y, 64); });
    project.SelectSprite(2);
    window.SelectButton();
    window.show();
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "sprite_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
