/*
 * Keeps a 91 x 65 picture of the map grid, two pixels per cell, and the rectangle of cells the
 * main view shows. DrawMiniMap repaints the picture from the tile sheet and clears MiniMapDirty.
 * placeRectangle recomputes viewRect from the scroll position, and upkeep calls it whenever
 * ToolsRefresh is set. Mouse presses and drags turn mini-map pixels into a scroll request in the
 * shared state instead of scrolling anything themselves. Repainting and re-placing both raise
 * imageDirty so the window shows the result.
 */
#include "map_editor/core/minimap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tilemason {

MiniMap::MiniMap(MapDefines &state, const MapView &view)
    : image(Width, Height, QImage::Format_RGB32), m_state(state), m_view(view)
{
    image.fill(Qt::black);
    viewRect = QRect(0, 0, Width, Height);
}

void MiniMap::DrawMiniMap()
{
    image.fill(Qt::black);
    if (!m_state.tileSheet.isNull()) {
        QPainter painter(&image);
        // Cells beyond the 91 x 65 picture would be clipped; they are skipped.
        const int lastX = std::min<int>(m_state.MaxX(), Width / 2);
        const int lastY = std::min<int>(m_state.MaxY(), Height / 2);
        for (int y = 0; y <= lastY; ++y)
            for (int x = 0; x <= lastX; ++x) {
                const MapCell &c = m_state.grid(x, y);
                // A negative Tile leaves its cell black; every other cell shrinks its 8 x 8 source
                // square at (SrcX, SrcY) to 2 x 2 pixels.
                if (c.Tile >= 0)
                    painter.drawImage(QRect(2 * x, 2 * y, 2, 2), m_state.tileSheet, QRect(c.SrcX, c.SrcY, 8, 8));
            }
    }
    m_state.MiniMapDirty = false;
    imageDirty = true;
}

void MiniMap::placeRectangle()
{
    // The rectangle outlines the cells the main view shows: its view area is
    // the client area less the scroll bars, rounded up to whole cells.
    const int cell = 8 * m_state.Zoom;
    // A pending scrollRequest wins over ScrollX/ScrollY, so during a drag the rectangle shows
    // where the view is going before the main window applies it.
    const QPoint scroll = m_state.scrollRequest.value_or(QPoint(m_state.ScrollX, m_state.ScrollY));
    // Example: at Zoom 2 a cell is 16 pixels, so a view 100 pixels wide gives (100 + 15) / 16 = 7
    // columns; near the grid's right edge the count is cut to the cells left, and it is never
    // below 1.
    const int columns
        = std::clamp((MapView::ViewWidth + cell - 1) / cell, 1, std::max(1, m_state.MaxX() + 1 - scroll.x()));
    const int rows
        = std::clamp((MapView::ViewHeight + cell - 1) / cell, 1, std::max(1, m_state.MaxY() + 1 - scroll.y()));
    viewRect = QRect(2 * scroll.x(), 2 * scroll.y(), 2 * columns, 2 * rows);
    imageDirty = true;
}

void MiniMap::upkeep()
{
    if (m_state.ToolsRefresh) {
        placeRectangle();
        m_state.ToolsRefresh = false;
    }
}

void MiniMap::scrollTo(double px, double py)
{
    // Mini-map pixels are clamped to twice the main view's scroll maxima, since each cell is two
    // pixels; halving afterwards turns pixels back into cells.
    px = std::clamp(px, 0.0, 2.0 * m_view.horizontalScroll.Max);
    py = std::clamp(py, 0.0, 2.0 * m_view.verticalScroll.Max);
    m_state.scrollRequest = QPoint(SnapDown(px, 1) / 2, SnapDown(py, 1) / 2);
}

void MiniMap::mouseDown(Qt::MouseButtons button, double x, double y)
{
    if (button != Qt::LeftButton || m_state.SelectedTile == -1)
        return;
    // Subtracting half the rectangle's size centres the rectangle on the click.
    scrollTo(x - viewRect.width() / 2, y - viewRect.height() / 2);
}

void MiniMap::mouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (buttons != Qt::LeftButton || m_state.SelectedTile == -1)
        return;
    // A drag puts the rectangle's top-left at the pointer and re-places it at once, because
    // placeRectangle reads the new scrollRequest.
    scrollTo(x, y);
    placeRectangle();
}

} // namespace tilemason
