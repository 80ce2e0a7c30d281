/*
 * Draws the map into a persistent surface image and keeps the scroll ranges, the cell cursor and
 * the map frame in step with the shared MapDefines state. Painting writes cells only through
 * paintCell, which records what each cell held before its first write in the current stroke.
 * takeStroke turns that record into CellChange entries for an undo command, and writeCells replays
 * them while drawing only the cells it touches. Most pixel products go through ScaleBy or
 * SnapDown, so leaving the 16-bit range throws OverflowError.
 */
#include "map_editor/core/mapview.h"

#include "map_editor/core/mapundo.h"

#include <QPainter>

#include <utility>

#include <algorithm>
#include <cmath>

namespace tilemason {

namespace {

Integer checked(double value)
{
    // Scaling by 1 gives a plain value ScaleBy's rounding (halves to even) and its 16-bit range
    // check.
    return ScaleBy(value, 1);
}

} // namespace

MapView::MapView(MapDefines &state, const QImage &preview)
    : surface(ClientWidth, ClientHeight, QImage::Format_RGB32), m_state(state), m_preview(preview)
{
    surface.fill(Background);
    // 1 is the smallest value scrollRangeMax returns, so the ranges start as if the map fits.
    horizontalScroll.Max = 1;
    verticalScroll.Max = 1;
}

int MapView::scrollRangeMax(int lastIndex, int zoom, int clientSize)
{
    const int cell = 8 * zoom;
    // Example: lastIndex 99, zoom 1 and client 640 give 100 x 8 - 640 = 160 hidden pixels, so 160
    // / 8 + 1 = 21. A map that fits gives 0 hidden pixels and so 1.
    const int excess = std::max(0, (lastIndex + 1) * cell - clientSize);
    return excess / cell + 1;
}

void MapView::RedrawMap()
{
    surface.fill(Background);
    if (!m_state.tileSheet.isNull()) {
        QPainter painter(&surface);
        const int cell = 8 * m_state.Zoom;
        // Cells outside the surface would be clipped anyway; they are skipped.
        const int firstX = std::max<int>(0, m_state.ScrollX);
        const int firstY = std::max<int>(0, m_state.ScrollY);
        for (int y = firstY; y <= m_state.MaxY(); ++y) {
            // The row's offset from the first visible row. Each product is checked, which holds at
            // MaxGridCells and Zoom 4 (1023 x 32 = 32736).
            const int top = ScaleBy(y, cell) - ScaleBy(m_state.ScrollY, cell);
            // Later rows lie further down, so once one starts below the surface none of the rest
            // can show.
            if (top >= surface.height())
                break;
            for (int x = firstX; x <= m_state.MaxX(); ++x) {
                const int left = ScaleBy(x, cell) - ScaleBy(m_state.ScrollX, cell);
                if (left >= surface.width())
                    break;
                const MapCell &c = m_state.grid(x, y);
                // Empty cells (-1) are left showing the background fill.
                if (c.Tile > -1)
                    painter.drawImage(QRect(left, top, cell, cell), m_state.tileSheet, QRect(c.SrcX, c.SrcY, 8, 8));
            }
        }
    }
    // The whole surface is marked for showing. ViewChanged makes the next ChangeValue lay the
    // ranges out again.
    dirty = surface.rect();
    m_state.MiniMapDirty = true;
    m_state.ViewChanged = true;
}

void MapView::scrollBarRule(bool disableOnly)
{
    // Example at Zoom 1: MaxX 80 gives 640, which enables the bar for an 81-cell map 648 pixels
    // wide. MaxX 79 gives 632, which disables it because the 640-pixel map fits exactly.
    const bool h = ScaleBy(m_state.MaxX(), 8.0 * m_state.Zoom) >= ClientWidth;
    const bool v = ScaleBy(m_state.MaxY(), 8.0 * m_state.Zoom) >= ClientHeight;
    // With disableOnly a bar can only go from enabled to disabled, never the other way.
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
    // Example: position 30 after the range shrinks to 21 takes range.clamp(21), and any request
    // for this axis is then ignored. A request above max is also ignored rather than clamped.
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
    // There is nothing to do unless the mini map asked for a position or a full redraw marked the
    // view changed.
    if (!m_state.scrollRequest && !m_state.ViewChanged)
        return false;
    // The request is taken out of the state, so it is applied at most once.
    const std::optional<QPoint> request = std::exchange(m_state.scrollRequest, std::nullopt);
    const bool movedX = settleAxis(horizontalScroll, scrollRangeMax(m_state.MaxX(), m_state.Zoom, ClientWidth),
                                   m_state.ScrollX, request ? std::optional<int>(request->x()) : std::nullopt);
    const bool movedY = settleAxis(verticalScroll, scrollRangeMax(m_state.MaxY(), m_state.Zoom, ClientHeight),
                                   m_state.ScrollY, request ? std::optional<int>(request->y()) : std::nullopt);
    // Settling the ranges alone draws nothing; the map is redrawn only when a scroll position
    // actually moved.
    if (movedX || movedY)
        RedrawMap();
    m_state.ViewChanged = false;
    m_state.ToolsRefresh = true;
    return true;
}

void MapView::scrollBarChanged(Qt::Orientation orientation, int value)
{
    if (orientation == Qt::Horizontal)
        m_state.ScrollX = static_cast<Integer>(horizontalScroll.clamp(value));
    else
        m_state.ScrollY = static_cast<Integer>(verticalScroll.clamp(value));
    RedrawMap();
}

void MapView::sizeCursorAndBorder()
{
    // Example: Zoom 2 with 16 x 16 tiles gives a 32-pixel cursor. At Zoom 2, a 32-column map gives
    // a 512-pixel frame.
    const int side = ScaleBy(m_state.Zoom, m_state.TileSize);
    cellCursor.setSize(QSize(side, side));
    mapFrame = QSize(ScaleBy(m_state.MaxX() + 1, 8.0 * m_state.Zoom), ScaleBy(m_state.MaxY() + 1, 8.0 * m_state.Zoom));
}

void MapView::pointer(Qt::MouseButtons buttons, double x, double y)
{
    m_state.MouseX = static_cast<float>(x);
    m_state.MouseY = static_cast<float>(y);
    // The pointer is held to the last cell's top-left corner, so the cursor never goes past the
    // map.
    const double right = ScaleBy(m_state.MaxX(), 8.0 * m_state.Zoom);
    const double bottom = ScaleBy(m_state.MaxY(), 8.0 * m_state.Zoom);
    if (m_state.MouseX > right)
        m_state.MouseX = static_cast<float>(right);
    if (m_state.MouseY > bottom)
        m_state.MouseY = static_cast<float>(bottom);
    const double step = ScaleBy(m_state.TileSize, m_state.Zoom);
    // Example: Zoom 2 with 8 x 8 tiles gives step 16, so x 37 snaps to 32.
    m_state.MouseX = SnapDown(m_state.MouseX, step);
    m_state.MouseY = SnapDown(m_state.MouseY, step);
    // cellCursor moves only when the snapped position has changed.
    if (m_state.LastCursorX != double(m_state.MouseX) || m_state.LastCursorY != double(m_state.MouseY)) {
        cellCursor.moveTo(int(m_state.MouseX), int(m_state.MouseY));
        m_state.LastCursorX = m_state.MouseX;
        m_state.LastCursorY = m_state.MouseY;
    }
    // Buttons must equal LeftButton exactly, so left together with another button does not paint.
    if (m_state.CurrentTool == PaintTool::NormalPaint && buttons == Qt::LeftButton) {
        if (m_state.BlockMode)
            PaintBlock(m_state.MouseX, m_state.MouseY);
        else
            PaintTile(m_state.MouseX, m_state.MouseY);
        cellCursorColour = CursorWhite;
    }
}

void MapView::pointerUp(Qt::MouseButtons button)
{
    if (button == Qt::LeftButton)
        cellCursorColour = CursorBlue;
}

void MapView::PaintTile(double px, double py)
{
    const double cell = 8.0 * m_state.Zoom;
    // The point must lie inside the map's pixel extent and a tile must be picked; otherwise
    // nothing happens.
    if (!(px >= 0 && px < ScaleBy(m_state.MaxX() + 1, cell) && py >= 0 && py < ScaleBy(m_state.MaxY() + 1, cell)
          && m_state.SelectedTile != -1))
        return;
    // Example: px 37 with cell 16 snaps to 32, which is view column 2; ScrollX 5 makes it map
    // column 7.
    const int cx = SnapDown(px, cell) / int(cell) + m_state.ScrollX;
    const int cy = SnapDown(py, cell) / int(cell) + m_state.ScrollY;
    // With a scrolled view, a point inside the pixel extent can still name a column or row past
    // the grid.
    if (!m_state.grid.contains(cx, cy))
        return;

    {
        QPainter painter(&surface);
        QRect target;
        // 8 x 8 painting copies the picked square from the sheet. Other sizes draw the tool
        // window's preview scaled to a square of Zoom x TileSize pixels.
        if (m_state.TileSize == 8) {
            target = QRect(SnapDown(px, cell), SnapDown(py, cell), int(cell), int(cell));
            painter.drawImage(target, m_state.tileSheet, QRect(m_state.SelSrcX, m_state.SelSrcY, 8, 8));
        } else {
            const int side = ScaleBy(m_state.TileSize, m_state.Zoom);
            target = QRect(SnapDown(px, side), SnapDown(py, side), side, side);
            painter.drawImage(target, m_preview, m_preview.rect());
        }
        markDirty(target);
    }

    m_state.CurrentTile = m_state.SelectedTile;
    paintCell(cx, cy, {m_state.SelSrcX, m_state.SelSrcY, m_state.CurrentTile});
    // A 16 x 16 pick fills a 2 x 2 block. To the right is the next tile number; below is one sheet
    // row later, at SheetWidth / 8 tiles. Example: a sheet 128 pixels wide and tile 5 give 6, 21
    // and 22. Cells past the grid's edge are skipped.
    if (m_state.TileSize == 16) {
        const double lower = m_state.SheetWidth / 8.0;
        auto write = [this](int x, int y, double srcX, double srcY, double tile) {
            if (m_state.grid.contains(x, y))
                paintCell(x, y, {checked(srcX), checked(srcY), checked(tile)});
        };
        write(cx + 1, cy, m_state.SelSrcX + 8, m_state.SelSrcY, m_state.CurrentTile + 1);
        write(cx, cy + 1, m_state.SelSrcX, m_state.SelSrcY + 8, lower + m_state.CurrentTile);
        write(cx + 1, cy + 1, m_state.SelSrcX + 8, m_state.SelSrcY + 8, lower + m_state.CurrentTile + 1);
    }
    m_state.MiniMapDirty = true;
}

void MapView::PaintBlock(double px, double py)
{
    const int tile = m_state.TileSize;
    // z is one block tile's side on screen, Zoom x TileSize pixels.
    const int z = ScaleBy(m_state.Zoom, tile);
    const int perRow = tilesPerRow(m_state.SheetWidth, tile);
    // An out-of-range point, no picked tile, or a sheet narrower than one tile only redraws the
    // map.
    if (!(px >= 0 && px < ScaleBy(m_state.MaxX() + 1, z) && py >= 0 && py < ScaleBy(m_state.MaxY() + 1, z)
          && m_state.SelectedTile != -1)
        || perRow == 0) {
        RedrawMap();
        return;
    }
    const int viewX = SnapDown(px, z) / z;
    const int viewY = SnapDown(py, z) / z;
    const int bx = viewX + m_state.ScrollX;
    const int by = viewY + m_state.ScrollY;
    // Example: perRow 16, 8-pixel tiles and BlockTopLeft 35 put the block's corner at (24, 16) in
    // the sheet.
    const int sx0 = (m_state.BlockTopLeft % perRow) * tile;
    const int sy0 = (m_state.BlockTopLeft / perRow) * tile;
    if (bx > m_state.MaxX() * m_state.Zoom || by > m_state.MaxY() * m_state.Zoom)
        return;

    {
        QPainter painter(&surface);
        for (int i = 0; i < m_state.BlockHeight; ++i) {
            for (int j = 0; j < m_state.BlockWidth; ++j) {
                // The scroll position is never negative, so a cell inside the
                // grid also lies inside it counted from the view's corner.
                if (!m_state.grid.contains(bx + j, by + i))
                    continue;
                // Example: BlockTopLeft 35, row i 1 and column j 2 with perRow 16 give tile 35 +
                // 16 + 2 = 53.
                m_state.CurrentTile = checked(double(m_state.BlockTopLeft) + double(i) * perRow + j);
                paintCell(bx + j, by + i,
                          {checked(sx0 + double(j) * tile), checked(sy0 + double(i) * tile), m_state.CurrentTile});
                const MapCell &cell = m_state.grid(bx + j, by + i);
                // Drawing reads the cell just written, so its pixels match the grid.
                painter.drawImage(QRect(SnapDown(px, z) + j * z, SnapDown(py, z) + i * z, z, z), m_state.tileSheet,
                                  QRect(cell.SrcX, cell.SrcY, tile, tile));
            }
        }
    }
    m_state.MiniMapDirty = true;
    // The map is redrawn in full after the block, so the surface matches the grid whatever the
    // direct drawing left behind.
    RedrawMap();
}

void MapView::ClearMap()
{
    for (int y = 0; y <= m_state.MaxY(); ++y)
        for (int x = 0; x <= m_state.MaxX(); ++x)
            m_state.grid(x, y) = MapCell{};
    RedrawMap();
}

void MapView::paintCell(int x, int y, const MapCell &cell)
{
    MapCell &target = m_state.grid(x, y);
    // The key is the cell's row-major index for the current column count; takeStroke decodes it
    // the same way.
    const std::size_t key
        = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_state.grid.columns()) + static_cast<std::size_t>(x);
    // Only a cell's first write in a stroke is recorded, so it keeps the cell's contents from
    // before the stroke. The order vector lists cells in the order they were first painted.
    if (m_strokeBefore.emplace(key, target).second)
        m_strokeOrder.push_back(key);
    target = cell;
}

std::vector<CellChange> MapView::takeStroke()
{
    std::vector<CellChange> changes;
    changes.reserve(m_strokeOrder.size());
    const auto columns = static_cast<std::size_t>(m_state.grid.columns());
    for (const std::size_t key : m_strokeOrder) {
        const int x = static_cast<int>(key % columns);
        const int y = static_cast<int>(key / columns);
        const MapCell &before = m_strokeBefore.at(key);
        const MapCell &after = m_state.grid(x, y);
        // Cells painted back to what they held, such as tile 3 over tile 3, make no change and are
        // left out.
        if (before.SrcX != after.SrcX || before.SrcY != after.SrcY || before.Tile != after.Tile)
            changes.push_back({x, y, before, after});
    }
    // Clearing the record makes the next paintCell begin a new stroke.
    discardStroke();
    return changes;
}

void MapView::writeCells(const std::vector<CellChange> &changes, bool forward)
{
    QPainter painter(&surface);
    for (const CellChange &change : changes) {
        // After New has resized the grid, a recorded cell may lie outside it and is skipped.
        if (!m_state.grid.contains(change.x, change.y))
            continue;
        m_state.grid(change.x, change.y) = forward ? change.after : change.before;
        drawCell(painter, change.x, change.y);
    }
    m_state.MiniMapDirty = true;
}

void MapView::drawCell(QPainter &painter, int x, int y)
{
    // Only cells inside the view are drawn; the rest show after the next
    // scroll, which redraws everything.
    if (x < m_state.ScrollX || y < m_state.ScrollY)
        return;
    const int cell = 8 * m_state.Zoom;
    const long long left = (static_cast<long long>(x) - m_state.ScrollX) * cell;
    const long long top = (static_cast<long long>(y) - m_state.ScrollY) * cell;
    // Cells to the right of or below the surface are not drawn.
    if (left >= surface.width() || top >= surface.height())
        return;
    const QRect target(int(left), int(top), cell, cell);
    const MapCell &c = m_state.grid(x, y);
    // An empty cell is never drawn, so the background shows, as after a full redraw.
    if (c.Tile > -1 && !m_state.tileSheet.isNull())
        painter.drawImage(target, m_state.tileSheet, QRect(c.SrcX, c.SrcY, 8, 8));
    else
        painter.fillRect(target, QColor(Background));
    // dirty grows to cover the cell, as painting does.
    markDirty(target);
}

} // namespace tilemason
