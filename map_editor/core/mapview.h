#pragma once

#include "map_editor/core/mapdefines.h"
#include "map_editor/core/scrollbar.h"

#include <QImage>
#include <QRect>
#include <QtGlobal>

#include <unordered_map>
#include <vector>

class QPainter;

namespace tilemason {

struct CellChange;

// The main window's map view without its widgets: the persistent drawing of
// the client area, the two scroll bars, the map frame, the cell cursor, and
// the pointer and painting rules that write MapGrid.
class MapView {
public:
    static constexpr int ClientWidth = 640; // client area when the window opens
    static constexpr int ClientHeight = 528;
    static constexpr int ViewWidth = 624; // the part the scroll bars leave free
    static constexpr int ViewHeight = 512;
    static constexpr QRgb Background = qRgb(212, 208, 200);
    static constexpr QRgb CursorBlue = qRgb(0, 0, 255);
    static constexpr QRgb CursorWhite = qRgb(255, 255, 255);

    // preview is the tool window's 32 x 32 picture of the picked tile, the
    // source of 16 x 16 painting.
    MapView(MapDefines &state, const QImage &preview);

    QImage surface; // the client area's persistent drawing
    // The scroll bars' ranges; their values are ScrollX and ScrollY.
    ScrollRange horizontalScroll;
    ScrollRange verticalScroll;
    QRect cellCursor;                   // the square under the pointer, where painting goes
    QRgb cellCursorColour = CursorBlue; // white while the left button paints
    QSize mapFrame;                     // frame around the whole map at the view's top-left
    QRect dirty;                        // part of surface drawn since the window last showed it

    // The largest scroll value for a map whose last index is lastIndex: one
    // step more than the hidden part needs, at least 1.
    static int scrollRangeMax(int lastIndex, int zoom, int clientSize);

    // Full redraw of every cell from the tile sheet at ScrollX/ScrollY.
    void RedrawMap();
    // horizontalScroll is enabled when MaxX x 8 x Zoom reaches the client width,
    // verticalScroll likewise; with disableOnly the rule never enables.
    void scrollBarRule(bool disableOnly = false);
    // The scroll-range upkeep: lays out the ranges after a full redraw and
    // applies the mini map's scrollRequest; false when nothing asked for it.
    bool ChangeValue();
    // The user moved a scroll bar (or its value was set): take the value and redraw.
    void scrollBarChanged(Qt::Orientation orientation, int value);
    // cellCursor = Zoom x TileSize square; mapFrame = the map's extent at the zoom.
    void sizeCursorAndBorder();

    // Pointer down and move over the view with the buttons held, in view
    // pixels. Only the left button alone paints.
    void pointer(Qt::MouseButtons buttons, double x, double y);
    // Pointer up with the released button.
    void pointerUp(Qt::MouseButtons button);
    void PaintTile(double px, double py);
    void PaintBlock(double px, double py);
    // Every cell becomes tile 0 at (0, 0); then a full redraw.
    void ClearMap();

    // The cells painted since the stroke began (its first paint), each with
    // what it held before the stroke and holds now; cells painted back to
    // what they held are left out. The next paint begins a new stroke.
    std::vector<CellChange> takeStroke();
    bool strokeOpen() const { return !m_strokeOrder.empty(); }
    // Forgets the stroke without reading the grid (which may have been made
    // anew at another size).
    void discardStroke()
    {
        m_strokeBefore.clear();
        m_strokeOrder.clear();
    }
    // Writes the cells' old (forward false) or new contents back into the
    // grid and draws those that lie in the view, as painting draws a tile.
    void writeCells(const std::vector<CellChange> &changes, bool forward);

private:
    void markDirty(const QRect &rect) { dirty = dirty.united(rect); }
    // Every paint writes through here, so the stroke keeps each cell's
    // contents from before its first write.
    void paintCell(int x, int y, const MapCell &cell);
    void drawCell(QPainter &painter, int x, int y);

    std::unordered_map<std::size_t, MapCell> m_strokeBefore;
    std::vector<std::size_t> m_strokeOrder;

    MapDefines &m_state;
    const QImage &m_preview;
};

} // namespace tilemason
