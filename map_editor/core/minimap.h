#pragma once

#include "map_editor/core/mapdefines.h"
#include "map_editor/core/mapview.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace tilemason {

// The mini map of the tool window: the whole grid at two pixels a cell, a
// yellow rectangle around the part the main view shows, and navigation that
// writes ScrollX/ScrollY for the main window to apply.
class MiniMap {
public:
    static constexpr int Width = 91;
    static constexpr int Height = 65;
    static constexpr QRgb RectangleColour = qRgb(255, 255, 0);

    MiniMap(MapDefines &state, const MapView &view);

    QImage image;           // black until the first drawing
    QRect viewRect;         // the part the main view shows, in mini-map pixels
    bool imageDirty = true; // image or viewRect changed since the window showed them

    // Redraws every cell; empty cells stay black. Clears MiniMapDirty.
    void DrawMiniMap();
    // Places the view rectangle at the view's position (or the position asked
    // for in scrollRequest, not yet applied) and size.
    void placeRectangle();
    // Re-places the rectangle when ToolsRefresh asks for it: the view's
    // upkeep sets it whenever the view may have moved or been re-laid out.
    void upkeep();
    // Left button only, and only once a tile is picked.
    void mouseDown(Qt::MouseButtons button, double x, double y);
    // Only the left button alone drags.
    void mouseMove(Qt::MouseButtons buttons, double x, double y);

private:
    void scrollTo(double px, double py);

    MapDefines &m_state;
    const MapView &m_view;
};

} // namespace tilemason
