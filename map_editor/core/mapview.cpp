#include "mapview.h"

#include <QPainter>

#include <utility>

#include <algorithm>
#include <cmath>

namespace tilemason {

namespace {

Integer checked(double value)
{
    return ScaleBy(value, 1);
}

} // namespace

MapView::MapView(MapDefines &state, const QImage &preview)
    : Surface(ClientWidth, ClientHeight, QImage::Format_RGB32), d(state), m_preview(preview)
{
    Surface.fill(Background);
    horizontalScroll.Max = 1;
    verticalScroll.Max = 1;
}

int MapView::ScrollRangeMax(int lastIndex, int zoom, int clientSize)
{
    const int cell = 8 * zoom;
    const int excess = std::max(0, (lastIndex + 1) * cell - clientSize);
    return excess / cell + 1;
}

void MapView::RedrawMap()
{
    Surface.fill(Background);
    if (!d.TileBitmap.isNull()) {
        QPainter painter(&Surface);
        const int cell = 8 * d.Zoom;
        // Cells outside the surface would be clipped anyway; they are skipped.
        const int firstX = std::max<int>(0, d.ScrollX);
        const int firstY = std::max<int>(0, d.ScrollY);
        for (int y = firstY; y <= d.MaxY(); ++y) {
            const int top = ScaleBy(y, cell) - ScaleBy(d.ScrollY, cell);
            if (top >= Surface.height())
                break;
            for (int x = firstX; x <= d.MaxX(); ++x) {
                const int left = ScaleBy(x, cell) - ScaleBy(d.ScrollX, cell);
                if (left >= Surface.width())
                    break;
                const MapCell &c = d.Grid(x, y);
                if (c.Tile > -1)
                    painter.drawImage(QRect(left, top, cell, cell), d.TileBitmap, QRect(c.SrcX, c.SrcY, 8, 8));
            }
        }
    }
    Dirty = Surface.rect();
    d.MiniMapDirty = true;
    d.ViewChanged = true;
}

void MapView::ScrollBarRule(bool disableOnly)
{
    const bool h = ScaleBy(d.MaxX(), 8.0 * d.Zoom) >= ClientWidth;
    const bool v = ScaleBy(d.MaxY(), 8.0 * d.Zoom) >= ClientHeight;
    horizontalScroll.Enabled = disableOnly ? horizontalScroll.Enabled && h : h;
    verticalScroll.Enabled = disableOnly ? verticalScroll.Enabled && v : v;
}

namespace {

// One axis of the scroll-range upkeep: a smaller range pulls the position down
// with it (and then a request for this axis is dropped); otherwise a requested
// position inside the range is taken. True when the position moved.
bool settleAxis(ScrollRange &range, int max, Integer &position, std::optional<int> requested)
{
    range.Max = max;
    int target = position;
    if (position > std::max(max, 0))
        target = range.clamp(max);
    else if (requested && *requested <= max)
        target = range.clamp(*requested);
    if (target == position)
        return false;
    position = static_cast<Integer>(target);
    return true;
}

} // namespace

bool MapView::ChangeValue()
{
    if (!d.ScrollRequest && !d.ViewChanged)
        return false;
    const std::optional<QPoint> request = std::exchange(d.ScrollRequest, std::nullopt);
    const bool movedX = settleAxis(horizontalScroll, ScrollRangeMax(d.MaxX(), d.Zoom, ClientWidth), d.ScrollX,
                                   request ? std::optional<int>(request->x()) : std::nullopt);
    const bool movedY = settleAxis(verticalScroll, ScrollRangeMax(d.MaxY(), d.Zoom, ClientHeight), d.ScrollY,
                                   request ? std::optional<int>(request->y()) : std::nullopt);
    if (movedX || movedY)
        RedrawMap();
    d.ViewChanged = false;
    d.ToolsRefresh = true;
    return true;
}

void MapView::ScrollBarChanged(Qt::Orientation orientation, int value)
{
    if (orientation == Qt::Horizontal)
        d.ScrollX = static_cast<Integer>(horizontalScroll.clamp(value));
    else
        d.ScrollY = static_cast<Integer>(verticalScroll.clamp(value));
    RedrawMap();
}

void MapView::SizeCursorAndBorder()
{
    const int side = ScaleBy(d.Zoom, d.TileSize);
    cellCursor.setSize(QSize(side, side));
    mapFrame = QSize(ScaleBy(d.MaxX() + 1, 8.0 * d.Zoom), ScaleBy(d.MaxY() + 1, 8.0 * d.Zoom));
}

void MapView::Pointer(Qt::MouseButtons buttons, double x, double y)
{
    d.MouseX = static_cast<float>(x);
    d.MouseY = static_cast<float>(y);
    const double right = ScaleBy(d.MaxX(), 8.0 * d.Zoom);
    const double bottom = ScaleBy(d.MaxY(), 8.0 * d.Zoom);
    if (d.MouseX > right)
        d.MouseX = static_cast<float>(right);
    if (d.MouseY > bottom)
        d.MouseY = static_cast<float>(bottom);
    const double step = ScaleBy(d.TileSize, d.Zoom);
    d.MouseX = SnapDown(d.MouseX, step);
    d.MouseY = SnapDown(d.MouseY, step);
    if (d.LastCursorX != double(d.MouseX) || d.LastCursorY != double(d.MouseY)) {
        cellCursor.moveTo(int(d.MouseX), int(d.MouseY));
        d.LastCursorX = d.MouseX;
        d.LastCursorY = d.MouseY;
    }
    if (d.CurrentTool == PaintTool::NormalPaint && buttons == Qt::LeftButton) {
        if (d.BlockMode)
            PaintBlock(d.MouseX, d.MouseY);
        else
            PaintTile(d.MouseX, d.MouseY);
        cellCursorColour = CursorWhite;
    }
}

void MapView::PointerUp(Qt::MouseButtons button)
{
    if (button == Qt::LeftButton)
        cellCursorColour = CursorBlue;
}

void MapView::PaintTile(double px, double py)
{
    const double cell = 8.0 * d.Zoom;
    if (!(px >= 0 && px < ScaleBy(d.MaxX() + 1, cell) && py >= 0 && py < ScaleBy(d.MaxY() + 1, cell)
          && d.SelectedTile != -1))
        return;
    const int cx = SnapDown(px, cell) / int(cell) + d.ScrollX;
    const int cy = SnapDown(py, cell) / int(cell) + d.ScrollY;
    if (!d.Grid.contains(cx, cy))
        return;

    {
        QPainter painter(&Surface);
        QRect target;
        if (d.TileSize == 8) {
            target = QRect(SnapDown(px, cell), SnapDown(py, cell), int(cell), int(cell));
            painter.drawImage(target, d.TileBitmap, QRect(d.SelSrcX, d.SelSrcY, 8, 8));
        } else {
            const int side = ScaleBy(d.TileSize, d.Zoom);
            target = QRect(SnapDown(px, side), SnapDown(py, side), side, side);
            painter.drawImage(target, m_preview, m_preview.rect());
        }
        markDirty(target);
    }

    d.CurrentTile = d.SelectedTile;
    d.Grid(cx, cy) = {d.SelSrcX, d.SelSrcY, d.CurrentTile};
    if (d.TileSize == 16) {
        const double lower = d.SheetWidth / 8.0;
        auto write = [this](int x, int y, double srcX, double srcY, double tile) {
            if (d.Grid.contains(x, y))
                d.Grid(x, y) = {checked(srcX), checked(srcY), checked(tile)};
        };
        write(cx + 1, cy, d.SelSrcX + 8, d.SelSrcY, d.CurrentTile + 1);
        write(cx, cy + 1, d.SelSrcX, d.SelSrcY + 8, lower + d.CurrentTile);
        write(cx + 1, cy + 1, d.SelSrcX + 8, d.SelSrcY + 8, lower + d.CurrentTile + 1);
    }
    d.MiniMapDirty = true;
}

void MapView::PaintBlock(double px, double py)
{
    const int tile = d.TileSize;
    const int z = ScaleBy(d.Zoom, tile);
    const int perRow = TilesPerRow(d.SheetWidth, tile);
    if (!(px >= 0 && px < ScaleBy(d.MaxX() + 1, z) && py >= 0 && py < ScaleBy(d.MaxY() + 1, z)
          && d.SelectedTile != -1)
        || perRow == 0) {
        RedrawMap();
        return;
    }
    const int viewX = SnapDown(px, z) / z;
    const int viewY = SnapDown(py, z) / z;
    const int bx = viewX + d.ScrollX;
    const int by = viewY + d.ScrollY;
    const int sx0 = (d.BlockTopLeft % perRow) * tile;
    const int sy0 = (d.BlockTopLeft / perRow) * tile;
    if (bx > d.MaxX() * d.Zoom || by > d.MaxY() * d.Zoom)
        return;

    {
        QPainter painter(&Surface);
        for (int i = 0; i < d.BlockHeight; ++i) {
            for (int j = 0; j < d.BlockWidth; ++j) {
                // The scroll position is never negative, so a cell inside the
                // grid also lies inside it counted from the view's corner.
                if (!d.Grid.contains(bx + j, by + i))
                    continue;
                d.CurrentTile = checked(double(d.BlockTopLeft) + double(i) * perRow + j);
                MapCell &cell = d.Grid(bx + j, by + i);
                cell = {checked(sx0 + double(j) * tile), checked(sy0 + double(i) * tile), d.CurrentTile};
                painter.drawImage(QRect(SnapDown(px, z) + j * z, SnapDown(py, z) + i * z, z, z), d.TileBitmap,
                                  QRect(cell.SrcX, cell.SrcY, tile, tile));
            }
        }
    }
    d.MiniMapDirty = true;
    RedrawMap();
}

void MapView::ClearMap()
{
    for (int y = 0; y <= d.MaxY(); ++y)
        for (int x = 0; x <= d.MaxX(); ++x)
            d.Grid(x, y) = MapCell{};
    RedrawMap();
}

} // namespace tilemason
