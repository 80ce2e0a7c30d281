#pragma once

#include "map_editor/core/dialogs.h"
#include "map_editor/core/mapdefines.h"
#include "map_editor/core/scrollbar.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace tilemason {

// The tool window's tile picker without its widgets: the picker and preview
// back images, the outline, the picker scroll bars, the block selection and
// the texts the window shows. Only the left button picks; the mouse handlers
// take the keyboard modifiers along but no rule uses them.
class TilePicker {
public:
    static constexpr int Width = 120; // pickerImage
    static constexpr int Height = 96;
    static constexpr int PreviewSide = 32; // previewImage
    static constexpr QRgb Background = qRgb(192, 192, 192);

    TilePicker(MapDefines &state, Dialogs &dialogs);

    QImage pickerImage;  // the visible window of the tile sheet
    QImage previewImage; // the picked tile, scaled to PreviewSide
    QRect Outline;
    ScrollBar horizontalScroll;
    ScrollBar verticalScroll;
    Integer LastSelectedTile = 1000;
    bool BlockCornersChanged = false; // the corner texts must be rewritten by the next poll
    float LastPickX = 0;
    float LastPickY = 0;
    QString topLeftText;                          // BlockTopLeft as shown
    QString lowRightText;                         // BlockLowRight as shown
    QString pointerColumnText;                    // grid column under the map view's pointer
    QString pointerRowText;                       // grid row
    QString pickedTileText = QStringLiteral("0"); // the picked tile's number
    QString toolText;                             // the current tool's label
    bool pickerDirty = true;                      // pickerImage or previewImage changed since shown

    int offX() const { return horizontalScroll.Value * m_state.TileSize; }
    int offY() const { return verticalScroll.Value * m_state.TileSize; }

    // The window's load: nothing picked, block select Off, picker drawn.
    void load();
    // Redraws the picker at its scroll position and replays the last pick.
    void RedrawTile();
    // The pick.
    void updateblit(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y);
    void mouseDown(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, double x, double y);
    void mouseUp(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y);
    // A click on the block option "On" (true) or "Off" (false).
    void blockSwitch(bool on);
    // Typing into a corner box is undone at once.
    void cornerTextEdited();
    // Outline becomes one tile at the current tile size (position kept).
    void resizeOutline();
    // Picker scroll maxima for a freshly loaded sheet, values at 0.
    void resetScrollRanges();
    // Clamps the maxima at 0 (a sheet smaller than the picker).
    void clampScrollRanges();
    // The user moved a picker scroll bar: take the value, redraw the picker
    // and replay the last pick at the same spot.
    void scrollBarChanged(Qt::Orientation orientation, int value);

private:
    struct Stretch {
        int x0, x1, y0, y1; // in tiles of the current size
    };
    Stretch stretchBlock(double x, double y);

    MapDefines &m_state;
    Dialogs &m_dialogs;
};

} // namespace tilemason
