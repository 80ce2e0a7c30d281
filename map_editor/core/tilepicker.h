#pragma once

#include "dialogs.h"
#include "mapdefines.h"
#include "scrollbar.h"

#include <QImage>
#include <QRect>
#include <QString>

namespace tilemason {

// The tool window's tile picker without its widgets: the picker and preview
// back images, the outline, the picker scroll bars, the block selection and
// the texts the window shows. Mouse buttons use the VB mask: 1 left, 2 right,
// 4 middle.
class TilePicker {
public:
    static constexpr int Width = 120;  // picDisplay
    static constexpr int Height = 96;
    static constexpr int PreviewSide = 32; // picSelected
    static constexpr QRgb Background = qRgb(192, 192, 192);

    TilePicker(MapDefines &state, Dialogs &dialogs);

    QImage picDisplay;
    QImage picSelected;
    QRect Outline;
    ScrollBar HScroll1;
    ScrollBar VScroll1;
    Integer LastSelectedTile = 1000;
    bool BlockCornersChanged = false; // the corner texts must be rewritten by the next poll
    float LastPickX = 0;
    float LastPickY = 0;
    QString Text1;            // BlockTopLeft as shown
    QString Text2;            // BlockLowRight as shown
    QString Label1;           // grid column under the map view's pointer
    QString Label2;           // grid row
    QString Label3 = QStringLiteral("0"); // the picked tile's number
    QString LabelSelectedTool;
    bool PickerDirty = true;  // picDisplay or picSelected changed since shown

    int offX() const { return HScroll1.Value * d.TileSize; }
    int offY() const { return VScroll1.Value * d.TileSize; }

    // The window's load: nothing picked, block select Off, picker drawn.
    void Load();
    // Redraws the picker at its scroll position and replays the last pick.
    void RedrawTile();
    // The pick.
    void updateblit(int button, int shift, double x, double y);
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int buttons, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    // A click on the block option "On" (true) or "Off" (false).
    void BlockSwitch(bool on);
    // Typing into a corner box is undone at once.
    void CornerTextEdited();
    // Outline becomes one tile at the current tile size (position kept).
    void ResizeOutline();
    // Picker scroll maxima for a freshly loaded sheet, values at 0.
    void ResetScrollRanges();
    // Clamps the maxima at 0 (a sheet smaller than the picker).
    void ClampScrollRanges();
    // A picker scroll bar's Change or Scroll event.
    void ScrollBarChanged(Qt::Orientation orientation, int value);

private:
    struct Stretch {
        int x0, x1, y0, y1; // in tiles of the current size
    };
    Stretch stretchBlock(double x, double y);

    MapDefines &d;
    Dialogs &m_dialogs;
};

} // namespace tilemason
