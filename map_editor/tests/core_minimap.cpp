#include "map_editor/tests/editor_fixture.h"

using namespace tilemason;
using namespace tilemason::testing;

using MiniMapTest = EditorTest;

TEST_F(MiniMapTest, StartsBlackAndDrawsTwoPixelsACellAfterTheFirstRedraw)
{
    EXPECT_EQ(editor.miniMap.image.size(), QSize(91, 65));
    EXPECT_EQ(editor.miniMap.image.pixel(10, 10), qRgb(0, 0, 0)); // no tile sheet: nothing to draw
    loadSheet(64, 64);
    d.grid(3, 2) = {8, 16, 17};
    d.grid(4, 2) = {0, 0, -1};
    editor.RedrawMap();
    editor.settle();
    const QImage &m = editor.miniMap.image;
    for (QPoint p : {QPoint(6, 4), QPoint(7, 5)})
        EXPECT_EQ(m.pixel(p), SquareColour(8, 16));
    EXPECT_EQ(m.pixel(8, 4), qRgb(0, 0, 0)); // the empty cell stays black
    EXPECT_EQ(m.pixel(0, 0), SquareColour(0, 0));
    EXPECT_EQ(m.pixel(64, 10), qRgb(0, 0, 0)); // right of a 32-column map
    EXPECT_FALSE(d.MiniMapDirty);
}

TEST_F(MiniMapTest, RedrawsOnlyWhenTheMapWasDrawnInto)
{
    loadSheet(64, 64);
    const QRgb sentinel = qRgb(1, 2, 3);
    editor.miniMap.image.setPixel(20, 20, sentinel);
    editor.view.pointer(Qt::NoButton, 30, 30); // a pointer move draws nothing
    editor.settle();
    EXPECT_EQ(editor.miniMap.image.pixel(20, 20), sentinel);
    editor.picker.mouseDown(Qt::LeftButton, Qt::NoModifier, 9, 1); // tile 1
    editor.view.pointer(Qt::LeftButton, 80, 80);                   // paints cell (10, 10)
    editor.settle();
    EXPECT_EQ(editor.miniMap.image.pixel(20, 20), SquareColour(8, 0));
}

TEST_F(MiniMapTest, ALargeMapIsClippedAtTheEdge)
{
    loadSheet(64, 64);
    sizeMap(64, 64);
    d.grid(45, 32) = {8, 8, 9};
    d.grid(46, 33) = {8, 8, 9};
    editor.RedrawMap();
    editor.settle();
    EXPECT_EQ(editor.miniMap.image.size(), QSize(91, 65));
    EXPECT_EQ(editor.miniMap.image.pixel(90, 64), SquareColour(8, 8));
    EXPECT_EQ(editor.miniMap.image.pixel(89, 63), SquareColour(0, 0));
}

TEST_F(MiniMapTest, RectangleOutlinesTheCellsTheViewShows)
{
    loadSheet(64, 64);
    EXPECT_EQ(editor.miniMap.viewRect, QRect(0, 0, 64, 64)); // the whole 32 x 32 map fits
    sizeMap(64, 64, 2);
    // 624 / 16 = 39 columns, 512 / 16 = 32 rows.
    EXPECT_EQ(editor.miniMap.viewRect, QRect(0, 0, 78, 64));
    editor.view.scrollBarChanged(Qt::Horizontal, 5);
    editor.settle();
    EXPECT_EQ(editor.miniMap.viewRect, QRect(10, 0, 78, 64));
    editor.view.scrollBarChanged(Qt::Horizontal, 25); // the last 39 columns and one more step
    editor.settle();
    EXPECT_EQ(editor.miniMap.viewRect, QRect(50, 0, 2 * 39, 64));
}

TEST_F(MiniMapTest, ClicksCentreTheViewClampedToTheScrollMaxima)
{
    loadSheet(64, 64);
    sizeMap(64, 64, 2);
    ASSERT_EQ(editor.view.horizontalScroll.Max, 25);
    ASSERT_EQ(editor.view.verticalScroll.Max, 32);
    struct Case {
        QPoint click;
        int scrollX, scrollY;
    } cases[] = {
        {{2, 3}, 0, 0},     // near the top-left corner
        {{90, 64}, 25, 16}, // near the far corner: the horizontal maximum; the
                            // vertical one lies below the 65-pixel picture
        {{60, 40}, 10, 4},  // centre: (60 - 39) div 2, (40 - 32) div 2
    };
    for (const Case &c : cases) {
        editor.miniMap.mouseDown(Qt::LeftButton, c.click.x(), c.click.y());
        editor.settle();
        // ScrollX/ScrollY are the main view's scroll position itself.
        EXPECT_EQ(d.ScrollX, c.scrollX) << c.click.x();
        EXPECT_EQ(d.ScrollY, c.scrollY) << c.click.y();
        EXPECT_EQ(editor.miniMap.viewRect.topLeft(), QPoint(2 * c.scrollX, 2 * c.scrollY));
    }
    // The main view was redrawn at the new position.
    d.grid(10, 4) = {8, 8, 9};
    editor.miniMap.mouseDown(Qt::LeftButton, 60, 40);
    editor.miniMap.mouseDown(Qt::LeftButton, 0, 0);
    editor.settle();
    editor.miniMap.mouseDown(Qt::LeftButton, 60, 40);
    editor.settle();
    EXPECT_EQ(editor.view.surface.pixel(3, 3), SquareColour(8, 8));
}

TEST_F(MiniMapTest, AClickInTheFarCornerOfASmallerMapReachesBothMaxima)
{
    loadSheet(64, 64);
    sizeMap(40, 30, 4);
    ASSERT_EQ(editor.view.horizontalScroll.Max, 21);
    ASSERT_EQ(editor.view.verticalScroll.Max, 14);
    editor.miniMap.mouseDown(Qt::LeftButton, 90, 64);
    editor.settle();
    EXPECT_EQ(d.ScrollX, 21);
    EXPECT_EQ(d.ScrollY, 14);
}

TEST_F(MiniMapTest, DraggingMovesTheRectangleAtOnce)
{
    loadSheet(64, 64);
    sizeMap(64, 64, 2);
    // The drag asks the view to scroll at once; the view applies it at its upkeep.
    editor.miniMap.mouseMove(Qt::LeftButton, 21, 13);
    EXPECT_EQ(d.scrollRequest, QPoint(10, 6));
    EXPECT_EQ(editor.miniMap.viewRect.topLeft(), QPoint(20, 12));
    editor.miniMap.mouseMove(Qt::LeftButton, 500, -40);
    EXPECT_EQ(d.scrollRequest, QPoint(25, 0));
    editor.miniMap.mouseMove(Qt::RightButton, 10, 10); // not the left button alone
    EXPECT_EQ(d.scrollRequest, QPoint(25, 0));
    editor.settle();
    EXPECT_EQ(d.ScrollX, 25);
    EXPECT_EQ(d.ScrollY, 0);
}

TEST_F(MiniMapTest, IgnoresTheMouseUntilATileIsPicked)
{
    sizeMap(64, 64, 2);
    editor.miniMap.mouseDown(Qt::LeftButton, 60, 40);
    editor.miniMap.mouseMove(Qt::LeftButton, 60, 40);
    editor.settle();
    EXPECT_EQ(d.ScrollX, 0);
    EXPECT_EQ(d.ScrollY, 0);
}
