// map_screenshot SHEET OUT.png: renders tilemason's two windows with the tile
// sheet SHEET loaded and a little scene painted at zoom 2, on the offscreen
// platform (tools/screenshot runs it for docs/tilemason.png).
#include "map_editor/tests/support/scriptedmapdialogs.h"
#include "testsupport/mouseevents.h"

#include "map_editor/ui/picturebox.h"
#include "map_editor/ui/start.h"
#include "map_editor/ui/tools.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>

using namespace tilemason;
using namespace mason::testing;

int main(int argc, char **argv)
{
    // The platform has to be set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication removes the Qt options it recognises from argc and argv, so this counts only
    // the program's own arguments.
    if (argc != 3) {
        std::fprintf(stderr, "usage: map_screenshot SHEET OUT.png\n");
        return 2;
    }
    // The scripted dialogs never block, so the program can run without anyone at the screen.
    ScriptedDialogs dialogs;
    Start start{&dialogs};
    Tools *tools = start.tools();
    settle();
    // The path is queued before Load Tiles is triggered, so the file dialog it opens gets this
    // path.
    dialogs.chooseFile(QString::fromLocal8Bit(argv[1]));
    tools->findChild<QAction *>("IDC_LOADTILES")->trigger();
    settle();
    // A message box during loading means the sheet was not loaded. The first message is printed
    // and the exit code is 1; usage errors give 2.
    if (!dialogs.messages.empty()) {
        std::fprintf(stderr, "map_screenshot: %s\n", qPrintable(dialogs.messages.front().text));
        return 1;
    }
    // A little scene at zoom 2 on the grass of tile 0: a river, a sand path,
    // flowers and a wall stamped as a block.
    PictureBox *view = start.mapView();
    QWidget *picker = tools->pickerBox();
    start.menuItem("Zoomer2")->trigger();
    settle();
    auto paintLine = [&](QPoint tile, QPoint from, QPoint to) {
        // Picks the picker square at column tile.x and row tile.y by clicking one pixel inside its
        // 8 x 8 square.
        click(picker, QPoint(tile.x() * 8 + 1, tile.y() * 8 + 1));
        press(view, from);
        // There are 65 held-button moves, from `from` at i = 0 to exactly `to` at i = 64. When
        // from equals to, the stroke paints a single spot.
        for (int i = 0; i <= 64; ++i)
            move(view, from + (to - from) * i / 64, Qt::LeftButton);
        release(view, to);
    };
    paintLine({0, 1}, {0, 160}, {300, 250});
    paintLine({0, 1}, {300, 250}, {511, 230});
    paintLine({0, 2}, {200, 0}, {200, 511});
    paintLine({0, 2}, {216, 0}, {216, 511});
    for (QPoint p : {QPoint(40, 40), QPoint(90, 70), QPoint(330, 60), QPoint(420, 400), QPoint(60, 420)})
        paintLine({0, 5}, p, p);
    tools->findChild<QRadioButton *>("blockoption0")->click();
    // The drag on the picker runs from square (0, 3) to square (4, 4), since 25 / 8 = 3, 33 / 8 =
    // 4 and 1 / 8 = 0.
    press(picker, QPoint(1, 25));
    move(picker, QPoint(33, 33), Qt::LeftButton);
    release(picker, QPoint(33, 33));
    settle();
    // Each press and release at one point, with no move in between, stamps the chosen squares once
    // at that spot.
    for (QPoint p : {QPoint(280, 360), QPoint(360, 360)}) {
        press(view, p);
        release(view, p);
    }
    tools->findChild<QRadioButton *>("blockoption1")->click();
    // Picks square (0, 1) in the second block option, then a final move leaves the pointer over
    // the map at (304, 96).
    click(picker, QPoint(1, 9));
    move(view, QPoint(304, 96));
    settle();
    // Each window is grabbed on its own and pasted side by side. The image is as tall as the
    // taller window, and the white fill covers the space under the shorter one.
    const QPixmap main = start.grab();
    const QPixmap side = tools->grab();
    QImage shot(main.width() + side.width(), std::max(main.height(), side.height()), QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width(), 0, side);
    painter.end();
    if (!shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "map_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
